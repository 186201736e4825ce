#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// RIFF/WAVE files written byte by byte, so that a test states exactly which
// chunks, sizes and pad bytes a file holds.
namespace TestSupport::WAV {

/// `value` as `width` bytes, least significant first.
std::string littleEndian(std::uint64_t value, int width);

/// A chunk: the identifier, the size (the body's own by default), the body
/// and, after a body of odd size, the pad byte.
std::string chunk(std::string_view id, std::string_view body);
/// A chunk whose header declares `declaredSize`, whatever the body holds.
std::string chunkDeclaring(std::string_view id, std::uint32_t declaredSize, std::string_view body);

/// A PCM fmt body: 16 bytes with the channels, rate, byte rate, block
/// align and bits per sample.
std::string fmtBody(std::uint32_t sampleRate, std::uint16_t channels, std::uint16_t bitsPerSample);

/// A bext body of 602 bytes (version 1, no coding history) whose
/// TimeReference is `samplesSinceMidnight`.
std::string bextBody(std::uint64_t samplesSinceMidnight);

/// An iXML document with the given project fields and track names.
std::string ixmlDocument(std::string_view scene, std::string_view take, std::string_view tape,
                         const std::vector<std::string>& trackNames);

/// "RIFF", the size of what follows, "WAVE" and the chunks.
std::string file(const std::vector<std::string>& chunks);

/// A plain 16-bit PCM recording: fmt, then the interleaved `samples`.
std::string pcm16(std::uint32_t sampleRate, std::uint16_t channels,
                  const std::vector<std::int16_t>& samples);

/// A whole Broadcast-WAV recording: fmt, bext, iXML and `seconds` of
/// silence (16-bit), as a recorder writes it.
std::string broadcastWAV(std::uint32_t sampleRate, std::uint16_t channels,
                         std::uint64_t samplesSinceMidnight, double seconds,
                         std::string_view ixml = {});

} // namespace TestSupport::WAV
