#pragma once
// Binds the sign-in classes (login panels, PIN prompt) to their layout symbols.
void registerLoginClasses();
