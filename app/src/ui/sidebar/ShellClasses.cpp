/*
 * Registers a factory for each sidebar class under its layout name, so that a layout using that
 * symbol gets an object of that class.
 */
#include "ui/sidebar/ShellClasses.h"

#include "platform/display/LayoutLibrary.h"
#include "ui/sidebar/Sidebar.h"
#include "ui/sidebar/SidebarDivider.h"
#include "ui/sidebar/SidebarItem.h"

namespace {

template <class T>
void bind(const char* name)
{
    platform::LayoutLibrary::registerClass(name, [] { return std::make_shared<T>(); });
}

}  // namespace

void registerShellClasses()
{
    bind<Sidebar>("Sidebar");
    bind<SidebarItem>("SidebarItem");
    bind<SidebarDivider>("SidebarDivider");
}
