#pragma once
// Binds the navigation shell's classes (sidebar rows, dividers, placeholder screens) to their
// layout symbols; run once before the first layout is built.
void registerShellClasses();
