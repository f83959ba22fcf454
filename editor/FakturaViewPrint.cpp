#include "editor/FakturaView.h"

void FakturaView::Print(int) {
    Save();
}
