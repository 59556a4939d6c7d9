#pragma once

#import <Foundation/Foundation.h>
#include <utility>

namespace zarpel::platform::cocoa {

// A strong reference to an Objective-C object held by C++ code, alike under ARC (the Mac build)
// and under manual reference counting (GNUstep's runtime, which has no ARC).
template <class T> class Strong {
public:
    Strong() = default;
    // Shares ownership of an object someone else holds (a convenience constructor's result).
    explicit Strong(T* object)
        : object_(object)
    {
        retain();
    }
    // Takes over the reference that alloc/init gave.
    static Strong adopt(T* created)
    {
        Strong strong;
        // Under ARC the assignment holds its own reference and the caller's ends by itself.
        strong.object_ = created;
        return strong;
    }
    Strong(const Strong& other)
        : object_(other.object_)
    {
        retain();
    }
    Strong& operator=(Strong other)
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Strong() { release(); }

    T* get() const { return object_; }

private:
    void retain()
    {
#if !__has_feature(objc_arc)
        [object_ retain];
#endif
    }
    void release()
    {
#if !__has_feature(objc_arc)
        [object_ release];
#endif
    }

    T* object_ = nil;
};

// An object made by alloc/init, handed on with no reference of the caller's left: autoreleased
// under manual reference counting, as ARC does by itself.
template <class T> T* autoreleased(T* created)
{
#if __has_feature(objc_arc)
    return created;
#else
    return [created autorelease];
#endif
}

} // namespace zarpel::platform::cocoa
