#include "platform/ViewGroup.h"

#include "platform/BView.h"
#include "platform/FltkDrawTarget.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

namespace platform {

ViewGroup::ViewGroup(BView* view, int x, int y, int w, int h) : Fl_Group(x, y, w, h), fView(view) {
    end();
    box(FL_NO_BOX);
    clip_children(1);
    // A view draws its own labels; with FLTK's default (above the group) every draw of the
    // parent would lay out an empty label for each of its children, thousands in a form.
    align(FL_ALIGN_INSIDE);
}

void ViewGroup::resize(int x, int y, int w, int h) {
    Fl_Widget::resize(x, y, w, h);
}

BView* ViewGroup::ViewOf(Fl_Widget* widget) {
    for (Fl_Widget* w = widget; w != nullptr; w = w->parent())
        if (auto* group = dynamic_cast<ViewGroup*>(w))
            return group->View();
    return nullptr;
}

int ViewGroup::handle(int event) {
    switch (event) {
    case FL_PUSH:
    case FL_MOUSEWHEEL:
    case FL_MOVE:
    case FL_ENTER:
    case FL_DND_ENTER:
    case FL_DND_DRAG:
        // Children scrolled outside the view must not take clicks meant for its neighbours.
        if (!Fl::event_inside(this))
            return 0;
        break;
    default:
        break;
    }
    // Keys bubble up to the window, which handles Tab; FLTK's own arrow navigation is off.
    int used = event == FL_KEYBOARD ? 0 : Fl_Group::handle(event);
    if (used)
        return used;
    return fView->HandleNative(event);
}

void ViewGroup::draw() {
    const bool replay = (damage() & ~FL_DAMAGE_CHILD) != 0;
    if (replay) {
        fl_push_clip(x(), y(), w(), h());
        rgb_color c = fView->ViewColor();
        if (!(c == B_TRANSPARENT_COLOR)) {
            fl_color(c.red, c.green, c.blue);
            fl_rectf(x(), y(), w(), h());
        }
        FltkDrawTarget target(fView->DrawingOffset());
        fView->fShown.Replay(target);
        fView->DrawNative(x(), y(), w(), h());
        fl_pop_clip();
    }
    DrawChildren(replay);
    if (replay)
        fView->NoteReplayed();
}

void ViewGroup::DrawChildren(bool all) {
    // As FLTK's own: every child after a full damage, else only the damaged ones, clipped to
    // the view. A child wholly outside the view is passed over at once: a long form has
    // thousands scrolled out of sight, and asking the clip region about each costs more
    // than drawing the few in view. It keeps its damage, as a clipped child does in FLTK.
    fl_push_clip(x(), y(), w(), h());
    const int left = x(), top = y(), right = x() + w(), bottom = y() + h();
    Fl_Widget* const* a = array();
    for (int i = 0; i < children(); ++i) {
        Fl_Widget& child = *a[i];
        const bool outside = child.x() >= right || child.y() >= bottom ||
                             child.x() + child.w() <= left || child.y() + child.h() <= top;
        if (all) {
            if (!outside)
                draw_child(child);
            draw_outside_label(child);
        } else if (!outside) {
            update_child(child);
        }
    }
    fl_pop_clip();
}

} // namespace platform
