#pragma once
// Binds the app's C++ classes to their layout symbols; run once before the first layout is built.
void registerAppClasses();
