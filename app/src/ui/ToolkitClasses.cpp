/*
 * Hands the layout library one factory for each toolkit class, keyed by the class name that
 * layouts carry. The factories run later, when a layout asks for such a name, so nothing is built
 * here.
 */
#include "ui/ToolkitClasses.h"

#include "AnimatedButton.h"
#include "AnimatedButtonUp.h"
#include "Caret.h"
#include "TransparentObject.h"
#include "WhiteObject.h"
#include "platform/display/LayoutLibrary.h"
#include "ui/DialogBox.h"
#include "ui/LoadingIcon.h"
#include "ui/LoadingIconWhite.h"
#include "ui/LoadingMessage.h"
#include "ui/ScrollableArea.h"
#include "ui/SoftNumpad.h"
#include "ui/TouchPointer.h"

namespace {

// The name is passed apart from T, so renaming a C++ class leaves its layout key as it was.
template <class T>
void bind(const char* name)
{
    platform::LayoutLibrary::registerClass(name, [] { return std::make_shared<T>(); });
}

}  // namespace

void registerToolkitClasses()
{
    bind<AnimatedButton>("AnimatedButton");
    bind<AnimatedButtonUp>("AnimatedButtonUp");
    bind<Caret>("Caret");
    bind<DialogBox>("DialogBox");
    bind<LoadingIcon>("LoadingIcon");
    bind<LoadingIconWhite>("LoadingIconWhite");
    bind<LoadingMessage>("LoadingMessage");
    bind<ScrollableArea>("ScrollableArea");
    bind<SoftNumpad>("SoftNumpad");
    bind<TouchPointer>("TouchPointer");
    bind<TransparentObject>("TransparentObject");
    bind<WhiteObject>("WhiteObject");
}
