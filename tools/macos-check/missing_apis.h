// The APIs that the macOS layer uses and Debian's GNUstep headers lack, declared with the
// signatures that Apple documents, for the syntax check on Linux only.
#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

// macOS 10.15
@interface NSWorkspaceOpenConfiguration : NSObject <NSCopying>
+ (instancetype)configuration;
@property BOOL activates;
@property BOOL createsNewApplicationInstance;
@end

@interface NSWorkspace (ZarpelCheckNewerAPIs)
// macOS 10.6
- (NSURL*)URLForApplicationWithBundleIdentifier:(NSString*)bundleIdentifier;
// macOS 10.15
- (void)openApplicationAtURL:(NSURL*)applicationURL
               configuration:(NSWorkspaceOpenConfiguration*)configuration
           completionHandler:(void (^)(NSRunningApplication* app, NSError* error))completionHandler;
@end

// macOS 10.7.3
@interface NSURL (ZarpelCheckNewerAPIs)
- (BOOL)startAccessingSecurityScopedResource;
- (void)stopAccessingSecurityScopedResource;
@end
