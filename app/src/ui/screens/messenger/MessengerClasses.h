#pragma once
// Binds the messenger's layout symbols to their classes.

void registerMessengerClasses();
