#include "editor/FakturaView.h"

void FakturaView::ExportKsef() {
    Save();
}
