#pragma once
// Binds the UI toolkit's classes to their layout symbols (class="..."); run once at start-up,
// before the first layout is built.
void registerToolkitClasses();
