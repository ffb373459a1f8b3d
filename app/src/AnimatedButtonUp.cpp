/*
 * Hands Release to the base constructor, which registers the ripple listener for it.
 */
#include "AnimatedButtonUp.h"

AnimatedButtonUp::AnimatedButtonUp() : AnimatedButton(platform::EventType::Release) {}
