#include "flow/failure_text.h"

#include "engine/setup_failure.h"
#include "platform/file_error.h"
#include "settings.h"

#include <new>

namespace zarpel {

std::string failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SetupFailure& ours) {
        return ours.what();
    } catch (const platform::FileError& fileLayers) {
        return fileLayers.what();
    } catch (const std::bad_alloc&) {
        return "Zarpel setup ran out of memory. Quit other programs and try again.";
    } catch (...) {
        return "Zarpel setup stopped because of an unexpected problem. Please try again.";
    }
}

std::string failureStatus(const std::exception_ptr& failure)
{
    return failureText(failure) + "\nIf you need help: " + std::string(settings::supportAddress) +
           ".";
}

} // namespace zarpel
