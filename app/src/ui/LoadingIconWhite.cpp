/*
 * One frame per step leaves the inherited counter nothing to skip.
 */
#include "ui/LoadingIconWhite.h"

LoadingIconWhite::LoadingIconWhite() : LoadingIcon(1) {}
