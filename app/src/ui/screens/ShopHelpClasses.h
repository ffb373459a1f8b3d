#pragma once
// Binds the shopping catalogue's and the help screen's classes to their layout symbols.
void registerShopHelpClasses();
