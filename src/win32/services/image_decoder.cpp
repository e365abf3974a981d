// SPDX-License-Identifier: MIT
#include "app/services/image_decoder.hpp"

#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <string>
#include <utility>

#include "win32/base/system_error.hpp"
#include "win32/webview2/com_ptr.hpp"

namespace quillbox::app::services {
namespace {

using host::win32::webview2::com_ptr;

// Decoding runs on task-pool threads, which may not have entered COM yet; a thread that has
// (in either model) keeps its own.
class com_apartment {
 public:
  com_apartment() : m_result(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  com_apartment(const com_apartment&) = delete;
  com_apartment& operator=(const com_apartment&) = delete;
  ~com_apartment() {
    // S_FALSE, for a thread already in this mode, is a success and needs its own CoUninitialize.
    // RPC_E_CHANGED_MODE is a failure that added no reference, so balancing it would undo someone
    // else's initialisation.
    if (SUCCEEDED(m_result)) CoUninitialize();
  }

 private:
  HRESULT m_result;
};

const GUID& container_format(EncodedFormat format) {
  switch (format) {
    case EncodedFormat::png: return GUID_ContainerFormatPng;
    case EncodedFormat::jpeg: return GUID_ContainerFormatJpeg;
    case EncodedFormat::gif: return GUID_ContainerFormatGif;
    case EncodedFormat::bmp: return GUID_ContainerFormatBmp;
  }
  // Reached only by a value outside the enumeration.
  return GUID_ContainerFormatPng;
}

unexpected<error> decode_failure(HRESULT code) {
  std::string reason = base::win32::system_message(static_cast<std::uint32_t>(code));
  // Codes without a system text are shown in hex, so 0x88982F50 becomes "error 0x88982F50". That
  // takes 11 of the 16 characters, terminator included.
  if (reason.empty()) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    reason = std::string("error ") + hex;
  }
  return fail("failed to decode image: " + reason);
}

}  // namespace

result<Image> decode_with_system(std::span<const std::uint8_t> bytes, EncodedFormat format) {
  if (bytes.size() > max_image_bytes) {
    return fail("image data too large: more than " + std::to_string(max_image_bytes) + " bytes");
  }
  if (bytes.empty()) return fail("failed to decode image: no data");
  const com_apartment apartment;
  com_ptr<IWICImagingFactory> factory;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.put()));
  if (FAILED(hr)) return decode_failure(hr);
  com_ptr<IWICStream> stream;
  if (FAILED(hr = factory->CreateStream(stream.put()))) return decode_failure(hr);
  // The stream reads the caller's bytes in place; WIC only reads through it.
  if (FAILED(hr = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())))) {
    return decode_failure(hr);
  }
  // The one decoder for the sniffed format, never the system's discovery of every installed
  // codec (third-party ones included).
  com_ptr<IWICBitmapDecoder> decoder;
  if (FAILED(hr = factory->CreateDecoder(container_format(format), nullptr, decoder.put()))) return decode_failure(hr);
  if (FAILED(hr = decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand))) return decode_failure(hr);
  com_ptr<IWICBitmapFrameDecode> frame;
  if (FAILED(hr = decoder->GetFrame(0, frame.put()))) return decode_failure(hr);
  UINT width = 0;
  UINT height = 0;
  if (FAILED(hr = frame->GetSize(&width, &height))) return decode_failure(hr);
  if (auto fits = check_decoded_size(width, height); !fits) return unexpected(std::move(fits).error());

  // Straight (not premultiplied) BGRA is the form every WIC version converts to.
  com_ptr<IWICBitmapSource> converted;
  if (FAILED(hr = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.get(), converted.put()))) {
    return decode_failure(hr);
  }
  const UINT stride = width * 4;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(stride) * height);
  if (FAILED(hr = converted->CopyPixels(nullptr, stride, static_cast<UINT>(rgba.size()), rgba.data()))) {
    return decode_failure(hr);
  }
  for (std::size_t at = 0; at < rgba.size(); at += 4) std::swap(rgba[at], rgba[at + 2]);
  return Image::from_rgba(std::move(rgba), width, height);
}

}  // namespace quillbox::app::services
