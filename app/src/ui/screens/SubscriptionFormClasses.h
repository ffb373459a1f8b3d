#pragma once
// Binds the sign-up wizard's classes (the wizard, its steps and their rows) to their layout
// symbols.
void registerSubscriptionFormClasses();
