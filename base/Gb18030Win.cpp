#include <windows.h>

#include "base/Gb18030.h"

namespace gb18030 {
namespace {

// Windows has GB18030 as code page 54936. Wine lacks it; there the GBK code
// page (936), whose characters have the same bytes in GB18030, stands in.
UINT codePage() {
    static const UINT page = IsValidCodePage(54936) ? 54936 : 936;
    return page;
}

}  // namespace

QByteArray encode(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int n = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(codePage(), 0, wide, n, nullptr, 0, nullptr, nullptr);
    QByteArray out(bytes > 0 ? bytes : 0, Qt::Uninitialized);
    if (bytes > 0) {
        WideCharToMultiByte(codePage(), 0, wide, n, out.data(), bytes, nullptr, nullptr);
    }
    return out;
}

QString decode(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return {};
    }
    const int n = static_cast<int>(bytes.size());
    const int chars = MultiByteToWideChar(codePage(), 0, bytes.constData(), n, nullptr, 0);
    QString out(chars > 0 ? chars : 0, Qt::Uninitialized);
    if (chars > 0) {
        MultiByteToWideChar(codePage(), 0, bytes.constData(), n,
                            reinterpret_cast<wchar_t*>(out.data()), chars);
    }
    return out;
}

}  // namespace gb18030
