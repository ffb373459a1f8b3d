#pragma once
// Binds the subscriptions classes (screen, rows, statement panel and its payment rows, picture
// pickers, cash-out form) to their layout symbols.
void registerSubscriptionClasses();
