#include "stand_ins.h"

// GNUstep's AppKit has no accessibility and does nothing here; the stand-in keeps what was
// posted, so that a test can see what VoiceOver would have been told.
namespace {
NSMutableArray* postedNotifications()
{
    static NSMutableArray* posted = [[NSMutableArray alloc] init];
    return posted;
}
} // namespace

void NSAccessibilityPostNotificationWithUserInfo(id element, NSString* notification,
                                                 NSDictionary* userInfo)
{
    [postedNotifications()
        addObject:[NSDictionary dictionaryWithObjectsAndKeys:element, @"element", notification,
                                                             @"notification", userInfo, @"userInfo",
                                                             nil]];
}

NSArray* zarpelPostedAccessibilityNotifications()
{
    return postedNotifications();
}

void zarpelForgetAccessibilityNotifications()
{
    [postedNotifications() removeAllObjects];
}

namespace {

// Values that GNUstep's objects have no room for, by object.
NSMutableDictionary* extras(NSString* name)
{
    static NSMutableDictionary* all = [[NSMutableDictionary alloc] init];
    NSMutableDictionary* table = [all objectForKey:name];
    if (table == nil) {
        table = [NSMutableDictionary dictionary];
        [all setObject:table forKey:name];
    }
    return table;
}

id extra(id object, NSString* name)
{
    return [extras(name) objectForKey:[NSValue valueWithNonretainedObject:object]];
}

void setExtra(id object, NSString* name, id value)
{
    [extras(name) setObject:value forKey:[NSValue valueWithNonretainedObject:object]];
}

NSMutableArray* activeConstraints()
{
    static NSMutableArray* active = [[NSMutableArray alloc] init];
    return active;
}

CGFloat constantFor(NSView* view, NSLayoutAttribute attribute, CGFloat otherwise)
{
    for (NSLayoutConstraint* constraint in activeConstraints()) {
        if ([constraint firstItem] == view && [constraint firstAttribute] == attribute) {
            return [constraint constant];
        }
    }
    return otherwise;
}

// The size a view asks for at most `width` wide.
NSSize fittingSize(NSView* view, CGFloat width)
{
    const CGFloat fixedWidth = constantFor(view, NSLayoutAttributeWidth, -1);
    const CGFloat fixedHeight = constantFor(view, NSLayoutAttributeHeight, -1);
    if (fixedWidth >= 0 && fixedHeight >= 0) {
        return NSMakeSize(fixedWidth, fixedHeight);
    }
    if ([view isKindOfClass:[NSTextField class]]) {
        NSRect text = [[(NSTextField*)view attributedStringValue]
            boundingRectWithSize:NSMakeSize(width - 4, 1e4)
                         options:NSStringDrawingUsesLineFragmentOrigin];
        return NSMakeSize(width, ceil(NSHeight(text)) + 4);
    }
    if ([view isKindOfClass:[NSControl class]]) {
        [(NSControl*)view sizeToFit];
    }
    return view.frame.size;
}

} // namespace

@interface ZarpelStandInAnchor : NSLayoutDimension {
    id _anchorItem;
    NSLayoutAttribute _attribute;
}
- (instancetype)initWithItem:(id)item attribute:(NSLayoutAttribute)attribute;
@end

@implementation ZarpelStandInAnchor

- (instancetype)initWithItem:(id)item attribute:(NSLayoutAttribute)attribute
{
    self = [super init];
    if (self != nil) {
        _anchorItem = item;
        _attribute = attribute;
    }
    return self;
}

- (NSLayoutConstraint*)constraintEqualToAnchor:(NSLayoutAnchor*)anchor constant:(CGFloat)c
{
    ZarpelStandInAnchor* other = (ZarpelStandInAnchor*)anchor;
    return [NSLayoutConstraint constraintWithItem:_anchorItem
                                        attribute:_attribute
                                        relatedBy:NSLayoutRelationEqual
                                           toItem:other->_anchorItem
                                        attribute:other->_attribute
                                       multiplier:1
                                         constant:c];
}

- (NSLayoutConstraint*)constraintEqualToConstant:(CGFloat)c
{
    return [NSLayoutConstraint constraintWithItem:_anchorItem
                                        attribute:_attribute
                                        relatedBy:NSLayoutRelationEqual
                                           toItem:nil
                                        attribute:NSLayoutAttributeNotAnAttribute
                                       multiplier:1
                                         constant:c];
}

@end

// GNUstep's own activation keeps nothing; these record it in its place.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wobjc-protocol-method-implementation"
@implementation NSLayoutConstraint (ZarpelStandIn)

+ (NSArray*)zarpelActiveConstraints
{
    return activeConstraints();
}

+ (void)activateConstraints:(NSArray*)constraints
{
    for (NSLayoutConstraint* constraint in constraints) {
        [constraint setActive:YES];
    }
}

- (void)setActive:(BOOL)active
{
    [activeConstraints() removeObjectIdenticalTo:self];
    if (active) {
        [activeConstraints() addObject:self];
    }
}

- (BOOL)isActive
{
    return [activeConstraints() indexOfObjectIdenticalTo:self] != NSNotFound;
}

@end
#pragma clang diagnostic pop

@implementation NSStackView

@synthesize orientation = _orientation;
@synthesize alignment = _alignment;
@synthesize spacing = _spacing;

- (instancetype)initWithFrame:(NSRect)frame
{
    self = [super initWithFrame:frame];
    if (self != nil) {
        _arrangedViews = [[NSMutableArray alloc] init];
        _spacing = 8;
    }
    return self;
}

- (void)dealloc
{
    for (NSView* view in _arrangedViews) {
        [self stopObserving:view];
    }
    [_arrangedViews release];
    [super dealloc];
}

// What changes a view's room in the column, as auto layout sees it: its visibility, and a
// label's text.
static NSArray* observedKeys(NSView* view)
{
    return [view isKindOfClass:[NSTextField class]]
               ? [NSArray arrayWithObjects:@"hidden", @"stringValue", nil]
               : [NSArray arrayWithObject:@"hidden"];
}

- (void)stopObserving:(NSView*)view
{
    for (NSString* key in observedKeys(view)) {
        [view removeObserver:self forKeyPath:key];
    }
}

- (void)observeValueForKeyPath:(NSString*)keyPath
                      ofObject:(id)object
                        change:(NSDictionary*)change
                       context:(void*)context
{
    (void)keyPath;
    (void)object;
    (void)change;
    (void)context;
    [self tile];
    [self setNeedsDisplay:YES];
}

- (BOOL)detachesHiddenViews
{
    return YES;
}

- (BOOL)isFlipped
{
    return YES;
}

- (NSArray*)arrangedSubviews
{
    return _arrangedViews;
}

- (void)addArrangedSubview:(NSView*)view
{
    [_arrangedViews addObject:view];
    [self addSubview:view];
    for (NSString* key in observedKeys(view)) {
        [view addObserver:self forKeyPath:key options:0 context:nullptr];
    }
    [self tile];
}

// Places itself by its constraints on the superview, then its views top down.
- (void)tile
{
    NSView* container = [self superview];
    if (container == nil) {
        return;
    }
    const NSRect bounds = [container bounds];
    const CGFloat leading = constantFor(self, NSLayoutAttributeLeading, 0);
    const CGFloat trailing = constantFor(self, NSLayoutAttributeTrailing, 0);
    const CGFloat top = constantFor(self, NSLayoutAttributeTop, 0);
    const CGFloat width = NSWidth(bounds) - leading + trailing;
    CGFloat y = 0;
    for (NSView* view in _arrangedViews) {
        if ([view isHidden]) {
            continue;
        }
        const NSSize size = fittingSize(view, width);
        [view setFrame:NSMakeRect(0, y, size.width, size.height)];
        y += size.height + _spacing;
    }
    const CGFloat height = y > 0 ? y - _spacing : 0;
    const CGFloat originY = [container isFlipped] ? top : NSHeight(bounds) - top - height;
    [super setFrame:NSMakeRect(leading, originY, width, height)];
}

// A view hidden or shown redraws the column; its frames follow before the views are drawn.
- (void)drawRect:(NSRect)rect
{
    (void)rect;
    [self tile];
}

@end

@implementation NSView (ZarpelStandIn)

- (BOOL)translatesAutoresizingMaskIntoConstraints
{
    NSNumber* value = extra(self, @"translates");
    return value == nil || [value boolValue];
}

- (void)setTranslatesAutoresizingMaskIntoConstraints:(BOOL)translates
{
    setExtra(self, @"translates", [NSNumber numberWithBool:translates]);
}

- (id)zarpelAnchor:(NSLayoutAttribute)attribute
{
    return [[[ZarpelStandInAnchor alloc] initWithItem:self attribute:attribute] autorelease];
}

- (NSLayoutXAxisAnchor*)leadingAnchor
{
    return [self zarpelAnchor:NSLayoutAttributeLeading];
}

- (NSLayoutXAxisAnchor*)trailingAnchor
{
    return [self zarpelAnchor:NSLayoutAttributeTrailing];
}

- (NSLayoutYAxisAnchor*)topAnchor
{
    return [self zarpelAnchor:NSLayoutAttributeTop];
}

- (NSLayoutDimension*)widthAnchor
{
    return [self zarpelAnchor:NSLayoutAttributeWidth];
}

- (NSLayoutDimension*)heightAnchor
{
    return [self zarpelAnchor:NSLayoutAttributeHeight];
}

- (void)setAccessibilityLabel:(NSString*)label
{
    setExtra(self, @"accessibilityLabel", label);
}

- (NSString*)accessibilityLabel
{
    return extra(self, @"accessibilityLabel");
}

@end

@implementation NSTextField (ZarpelStandIn)

// A multi-line, word-wrapping label: not editable, its text selectable, no bezel or background,
// in the system font.
+ (instancetype)wrappingLabelWithString:(NSString*)stringValue
{
    NSTextField* label = [[[self alloc] initWithFrame:NSZeroRect] autorelease];
    [label setStringValue:stringValue];
    [label setEditable:NO];
    [label setSelectable:YES];
    [label setBezeled:NO];
    [label setBordered:NO];
    [label setDrawsBackground:NO];
    [label setFont:[NSFont systemFontOfSize:0]];
    [[label cell] setWraps:YES];
    [[label cell] setLineBreakMode:NSLineBreakByWordWrapping];
    return label;
}

- (CGFloat)preferredMaxLayoutWidth
{
    return [extra(self, @"preferredMaxLayoutWidth") doubleValue];
}

- (void)setPreferredMaxLayoutWidth:(CGFloat)width
{
    setExtra(self, @"preferredMaxLayoutWidth", [NSNumber numberWithDouble:width]);
}

@end

@implementation NSControl (ZarpelStandIn)

- (void)setControlSize:(NSControlSize)controlSize
{
    [[self cell] setControlSize:controlSize];
}

- (NSControlSize)controlSize
{
    return [[self cell] controlSize];
}

@end

@implementation NSButton (ZarpelStandIn)

// A standard push button: rounded bezel, regular size, momentary, with the title, target and
// action given.
+ (instancetype)buttonWithTitle:(NSString*)title target:(id)target action:(SEL)action
{
    NSButton* button = [[[self alloc] initWithFrame:NSZeroRect] autorelease];
    [button setButtonType:NSMomentaryPushInButton];
    [button setBezelStyle:NSBezelStyleRounded];
    [button setTitle:title];
    [button setTarget:target];
    [button setAction:action];
    [button sizeToFit];
    return button;
}

@end

@implementation NSImageView (ZarpelStandIn)

// An image view showing the image, not editable.
+ (instancetype)imageViewWithImage:(NSImage*)image
{
    NSImageView* view = [[[self alloc] initWithFrame:NSZeroRect] autorelease];
    [view setImage:image];
    [view setEditable:NO];
    [view setFrameSize:[image size]];
    return view;
}

@end

@implementation NSApplication (ZarpelStandIn)

- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy
{
    setExtra(self, @"activationPolicy", [NSNumber numberWithInteger:activationPolicy]);
    return YES;
}

- (NSApplicationActivationPolicy)activationPolicy
{
    return [extra(self, @"activationPolicy") integerValue];
}

@end

@implementation NSObject (ZarpelStandInPanelDelegate)

- (BOOL)panel:(id)sender isValidFilename:(NSString*)filename
{
    if (![self respondsToSelector:@selector(panel:validateURL:error:)]) {
        return YES;
    }
    NSError* error = nil;
    NSURL* url = [NSURL fileURLWithPath:filename isDirectory:YES];
    if ([(id<NSOpenSavePanelDelegate>)self panel:sender validateURL:url error:&error]) {
        return YES;
    }
    if (error != nil) {
        NSRunAlertPanel(nil, @"%@", @"OK", nil, nil, [error localizedDescription]);
    }
    return NO;
}

@end

@implementation NSURL (ZarpelStandIn)

- (BOOL)startAccessingSecurityScopedResource
{
    return NO;
}

- (void)stopAccessingSecurityScopedResource
{
}

@end
