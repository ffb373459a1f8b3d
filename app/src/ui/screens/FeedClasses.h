#pragma once
// Binds the promotions, careers and links feeds' classes (screens and rows) to their layout
// symbols.
void registerFeedClasses();
