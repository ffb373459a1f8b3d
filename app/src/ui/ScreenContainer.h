#pragma once
// The app page: top bar, sidebar and the module screen beneath it.
// FIXME: only the white window for now; the shell (top bar, sidebar, dispatch) comes next.

#include "platform/display/Container.h"

class ScreenContainer : public platform::Container {
public:
    ScreenContainer();
    ~ScreenContainer() override;
};
