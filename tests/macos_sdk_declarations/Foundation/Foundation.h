// Declarations of exactly the Foundation APIs that the Mac program uses, written from Apple's
// documentation with their availability and nullability, for the ARC check on Linux
// (scripts/check-macos). Not Apple's headers, and never used to build the program.
#pragma once

#include <stddef.h>
#include <sys/types.h>

#define ZARPEL_MACOS(version) __attribute__((availability(macos, introduced = version)))
#define ZARPEL_ENUM(type, name)                                                                    \
    typedef type name;                                                                             \
    enum : type

#pragma clang assume_nonnull begin

typedef signed char BOOL;
#define YES ((BOOL)1)
#define NO ((BOOL)0)
#define nil nullptr
typedef long NSInteger;
typedef unsigned long NSUInteger;
typedef double CGFloat;
typedef double NSTimeInterval;
enum : NSUInteger { NSNotFound = (NSUInteger)-1 };

struct CGPoint {
    CGFloat x;
    CGFloat y;
};
struct CGSize {
    CGFloat width;
    CGFloat height;
};
struct CGRect {
    CGPoint origin;
    CGSize size;
};
typedef CGPoint NSPoint;
typedef CGSize NSSize;
typedef CGRect NSRect;
static inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h)
{
    return NSRect{{x, y}, {w, h}};
}

@class NSString, NSArray, NSDictionary, NSError, NSURL, NSDate, NSNotification;

@protocol NSObject
- (BOOL)isEqual:(nullable id)object;
- (BOOL)isKindOfClass:(Class)aClass;
- (instancetype)retain;
- (oneway void)release;
- (instancetype)autorelease;
@end

__attribute__((objc_root_class))
@interface NSObject<NSObject>
+ (instancetype)alloc;
+ (instancetype)new;
+ (Class)class;
- (instancetype)init;
- (void)dealloc;
- (void)performSelector:(SEL)aSelector
             withObject:(nullable id)anArgument
             afterDelay:(NSTimeInterval)delay;
@end

@protocol NSCopying
- (id)copyWithZone:(nullable void*)zone;
@end

typedef struct {
    unsigned long state;
    id __unsafe_unretained _Nullable* _Nullable itemsPtr;
    unsigned long* _Nullable mutationsPtr;
    unsigned long extra[5];
} NSFastEnumerationState;

@protocol NSFastEnumeration
- (NSUInteger)countByEnumeratingWithState:(NSFastEnumerationState*)state
                                  objects:(id __unsafe_unretained _Nullable[_Nonnull])buffer
                                    count:(NSUInteger)len;
@end

ZARPEL_ENUM(NSUInteger, NSStringEncoding){NSUTF8StringEncoding = 4};

typedef unsigned short unichar;
typedef struct _NSRange {
    NSUInteger location;
    NSUInteger length;
} NSRange;
static inline NSUInteger NSMaxRange(NSRange range)
{
    return range.location + range.length;
}
ZARPEL_ENUM(NSUInteger, NSStringCompareOptions){NSBackwardsSearch = 4};

@interface NSCharacterSet : NSObject
@property(class, readonly, copy) NSCharacterSet* whitespaceAndNewlineCharacterSet;
@property(readonly, copy) NSCharacterSet* invertedSet;
@end

@class NSData;

@interface NSString : NSObject <NSCopying>
- (nullable instancetype)initWithBytes:(const void*)bytes
                                length:(NSUInteger)len
                              encoding:(NSStringEncoding)encoding;
- (nullable NSData*)dataUsingEncoding:(NSStringEncoding)encoding;
- (NSString*)stringByTrimmingCharactersInSet:(NSCharacterSet*)set;
- (NSRange)rangeOfCharacterFromSet:(NSCharacterSet*)searchSet options:(NSStringCompareOptions)mask;
- (NSString*)substringToIndex:(NSUInteger)to;
@property(readonly, copy) NSString* lowercaseString;
@end

@interface NSMutableString : NSString
+ (instancetype)string;
- (void)appendString:(NSString*)aString;
- (void)appendFormat:(NSString*)format, ... __attribute__((format(__NSString__, 1, 2)));
@end

@interface NSNumber : NSObject <NSCopying>
+ (NSNumber*)numberWithInteger:(NSInteger)value ZARPEL_MACOS(10.5);
@end

@interface NSArray<__covariant ObjectType> : NSObject <NSFastEnumeration>
+ (instancetype)arrayWithObjects:(ObjectType)firstObj, ... __attribute__((sentinel));
@property(readonly) NSUInteger count;
@end

@interface NSDictionary<__covariant KeyType, __covariant ObjectType> : NSObject
+ (instancetype)dictionaryWithObject:(ObjectType)object forKey:(KeyType<NSCopying>)key;
+ (instancetype)dictionaryWithObjectsAndKeys:(id)firstObject, ... __attribute__((sentinel));
@end

typedef NSString* NSErrorDomain;
typedef NSString* NSErrorUserInfoKey;
extern NSErrorUserInfoKey const NSLocalizedDescriptionKey;

@interface NSError : NSObject
+ (instancetype)errorWithDomain:(NSErrorDomain)domain
                           code:(NSInteger)code
                       userInfo:(nullable NSDictionary<NSErrorUserInfoKey, id>*)dict;
@property(readonly, copy) NSString* localizedDescription;
@end

@interface NSData : NSObject
+ (instancetype)dataWithBytes:(nullable const void*)bytes length:(NSUInteger)length;
@property(readonly) const void* bytes __attribute__((objc_returns_inner_pointer));
@property(readonly) NSUInteger length;
@end

@interface NSURL : NSObject <NSCopying>
+ (NSURL*)fileURLWithPath:(NSString*)path isDirectory:(BOOL)isDir ZARPEL_MACOS(10.5);
+ (nullable instancetype)URLWithString:(NSString*)URLString;
@property(readonly, getter=isFileURL) BOOL fileURL;
@property(nullable, readonly, copy) NSString* path;
- (BOOL)startAccessingSecurityScopedResource ZARPEL_MACOS(10.7);
- (void)stopAccessingSecurityScopedResource ZARPEL_MACOS(10.7);
@end

@interface NSBundle : NSObject
@property(class, readonly, strong) NSBundle* mainBundle;
@property(nullable, readonly, copy) NSURL* resourceURL ZARPEL_MACOS(10.6);
@end

@interface NSThread : NSObject
@property(class, readonly) BOOL isMainThread;
@end

@interface NSDate : NSObject
+ (instancetype)date;
@end

typedef NSString* NSRunLoopMode;
extern NSRunLoopMode const NSDefaultRunLoopMode;

@interface NSRunLoop : NSObject
@property(class, readonly, strong) NSRunLoop* currentRunLoop;
- (BOOL)runMode:(NSRunLoopMode)mode beforeDate:(NSDate*)limitDate;
@end

typedef NSString* NSNotificationName;

@interface NSNotification : NSObject
@end

@interface NSNotificationCenter : NSObject
@property(class, readonly, strong) NSNotificationCenter* defaultCenter;
- (void)addObserver:(id)observer
           selector:(SEL)aSelector
               name:(nullable NSNotificationName)aName
             object:(nullable id)anObject;
@end

#pragma clang assume_nonnull end
