#include "editor/views/SpreadView.h"

SpreadView::SpreadView()
{
    // Delete and Backspace act on the selected section.
    setWantsKeyboardFocus (true);
}
