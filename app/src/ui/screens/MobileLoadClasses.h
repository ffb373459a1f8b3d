#pragma once
// Binds the mobile-load classes (reload screen, amount list and items, monthly transactions
// screen and rows) to their layout symbols.
void registerMobileLoadClasses();
