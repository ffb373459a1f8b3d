#pragma once
// Binds the news feed's classes (screen, rows, details panel) to their layout symbols.
void registerNewsClasses();
