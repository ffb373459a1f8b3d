/*
 * Registers three factories by name; those of the screen and the row match the layoutName
 * constants that their make functions pass to LayoutLibrary::create, so each pair must change
 * together.
 */
#include "ui/screens/news/NewsClasses.h"

#include "platform/display/LayoutLibrary.h"
#include "ui/screens/news/NewsDetails.h"
#include "ui/screens/news/NewsItem.h"
#include "ui/screens/news/NewsScreen.h"

void registerNewsClasses()
{
    using platform::LayoutLibrary;
    LayoutLibrary::registerClass("NewsScreen", [] { return std::make_shared<NewsScreen>(); });
    LayoutLibrary::registerClass("NewsItem", [] { return std::make_shared<NewsItem>(); });
    LayoutLibrary::registerClass("NewsDetails", [] { return std::make_shared<NewsDetails>(); });
}
