#pragma once
// Links to the maker, opened by the desktop's handler for the scheme.
#include <QString>

// The maker's web site (the about box and the tray menu's "访问网站").
inline constexpr const char* kMakerWebSite = "https://www.kestrowmalin.com/";
// A new mail to the maker about this product.
inline constexpr const char* kMakerMailLink =
    "mailto:support@kestrowmalin.com?subject=Morrigalstane";

// Hands the URL to the desktop; nothing is reported.
void GoWebsite(const QString& url);
