/*
 * Turns Windows error numbers into portable std::errc conditions through one switch, so that
 * reasons can be compared without Windows codes. lastWindowsError feeds the calling thread's last
 * error through that same switch.
 */
#include "platform/WindowsError.h"

#include <windows.h>

std::error_code errorFromWindows(unsigned long windowsError) {
    switch (windowsError) {
        // Success gives a default error_code, which tests false; every other number gives one that
        // tests true.
        case ERROR_SUCCESS:
            return {};
        case ERROR_ACCESS_DENIED:
        case ERROR_CANNOT_MAKE:
            return std::make_error_code(std::errc::permission_denied);
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return std::make_error_code(std::errc::device_or_resource_busy);
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_DIRECTORY:
            return std::make_error_code(std::errc::not_a_directory);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::make_error_code(std::errc::file_exists);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::make_error_code(std::errc::no_space_on_device);
        case ERROR_WRITE_PROTECT:
            return std::make_error_code(std::errc::read_only_file_system);
        case ERROR_FILENAME_EXCED_RANGE:
            return std::make_error_code(std::errc::filename_too_long);
        case ERROR_INVALID_NAME:
            return std::make_error_code(std::errc::illegal_byte_sequence);
        case ERROR_TOO_MANY_OPEN_FILES:
            return std::make_error_code(std::errc::too_many_files_open);
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return std::make_error_code(std::errc::not_enough_memory);
        // An unlisted number still counts as an error, but which one it was is lost.
        default:
            return std::make_error_code(std::errc::io_error);
    }
}

// Other Windows calls may overwrite the thread's last error, so call this straight after the one
// that failed, before any cleanup such as closing a handle.
std::error_code lastWindowsError() {
    return errorFromWindows(GetLastError());
}
