#pragma once

// The edit dialogs of goods and contractors live in the windows layer, which the model does
// not link. The windows layer registers its dialog makers at start-up; until then (and in
// every program without windows) GetEditWindow gives null.
class BWindow;
class Towar;
class Osoba;

using TowarEditWindowMaker = BWindow* (*)(Towar*);
using OsobaEditWindowMaker = BWindow* (*)(Osoba*);

void SetTowarEditWindowMaker(TowarEditWindowMaker maker);
void SetOsobaEditWindowMaker(OsobaEditWindowMaker maker);
TowarEditWindowMaker GetTowarEditWindowMaker();
OsobaEditWindowMaker GetOsobaEditWindowMaker();
