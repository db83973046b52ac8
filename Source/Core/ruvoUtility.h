#ifndef ruvoUtility_h
#define ruvoUtility_h

// Empty root of the small framework value classes that are neither objects
// nor reference counted (tag items, documents). It has no members and no
// virtual operations.
class ruvoUtility
{};

#endif
