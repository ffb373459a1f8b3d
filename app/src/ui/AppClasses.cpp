#include "ui/AppClasses.h"

#include "ui/ToolkitClasses.h"

void registerAppClasses()
{
    static bool done = false;
    if (done) return;
    done = true;
    registerToolkitClasses();
}
