/*
 * Reads box headers from the start of a file, jumping from each declared end to the next header
 * without touching payloads. The walk stops at the end of the file, at a malformed header or at a
 * box that runs to the end, and returns what it has found so far.
 */
#include "DITKit/Recovery/MP4Scan.h"

#include "DITKit/Recovery/RecoveryFiles.h"
#include "DITKit/Support/ByteView.h"
#include "DITKit/Support/CheckedArithmetic.h"

#include <algorithm>

namespace DITKit {

MP4Scan::TopLevel MP4Scan::topLevel(const std::filesystem::path& file) {
    const FileReader input = openOrNotFound(file);
    TopLevel result;
    result.fileSize = input.size();
    std::int64_t position = 0;
    while (position <= result.fileSize - 8) {
        // Sixteen bytes cover the optional 64-bit size; near the end of the file fewer may arrive.
        const std::string bytes = input.read(position, 16);
        const ByteView header(bytes);
        if (header.size() < 8 || std::any_of(bytes.begin() + 4, bytes.begin() + 8, [](char byte) {
                return static_cast<unsigned char>(byte) >= 0x80;
            })) {
            break;
        }
        TopLevelBox box;
        box.type = bytes.substr(4, 4);
        box.offset = position;
        const std::uint32_t size = *header.bigEndian<std::uint32_t>(0);
        if (size == 1) {
            const auto large = header.bigEndian<std::uint64_t>(8);
            if (large == 0u) {
                // A 64-bit size of 0, like a 32-bit one, runs to the end of the file.
                box.headerSize = 16;
                box.declaredPayload = std::max<std::int64_t>(result.fileSize - position - 16, 0);
                box.extendsToEOF = true;
            } else if (!large || *large < 16 || *large > std::uint64_t(INT64_MAX)) {
                break;
            } else {
                box.headerSize = 16;
                box.declaredPayload = std::int64_t(*large) - 16;
            }
        } else if (size == 0) {
            box.declaredPayload = result.fileSize - position - 8;
            box.extendsToEOF = true;
        } else if (size < 8) {
            break;
        } else {
            box.declaredPayload = std::int64_t{size} - 8;
        }
        // Stored before its end is checked, so a box that overruns the file or overflows still
        // reaches the caller.
        result.boxes.push_back(box);
        if (box.extendsToEOF) {
            break;
        }
        const auto end = checkedAdd(box.payloadOffset(), box.declaredPayload);
        if (!end) {
            break;
        }
        // Accepted sizes are at least 8, so the position always advances: a box of 24 bytes at 0
        // leads to 24.
        position = *end;
    }
    return result;
}

} // namespace DITKit
