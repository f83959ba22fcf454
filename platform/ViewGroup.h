#pragma once

#include <FL/Fl_Group.H>

class BView;

namespace platform {

// The native widget of every view: fills the view colour, replays the view's recording, lets
// the view draw native content and then draws the children, all clipped to the view.
// Children are placed by the views themselves (no proportional resizing), and keyboard
// navigation is left to the window, which moves the focus in the order views were added.
class ViewGroup : public Fl_Group {
public:
    ViewGroup(BView* view, int x, int y, int w, int h);

    BView* View() const { return fView; }
    void resize(int x, int y, int w, int h) override;
    int handle(int event) override;
    // Owner view of a widget: the nearest enclosing ViewGroup's view.
    static BView* ViewOf(Fl_Widget* widget);

protected:
    void draw() override;

private:
    void DrawChildren(bool all);

    BView* fView;
};

} // namespace platform
