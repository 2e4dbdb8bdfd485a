#pragma once
// A page's view of the library from its query: sort, order, and the
// filter's criteria.
#include <QUrlQuery>

#include "web/LibraryIndex.h"

namespace web {

// ?sort=<key>&order=desc&filter=1&channel=left|right&comment=<prefix>
// &listened=no,partly,yes&dateFrom=&dateTo= (yyyy-MM-dd)&timeFrom=&timeTo=
// (HH:mm[:ss]). An unknown sort key keeps the library's order.
View viewFrom(const QUrlQuery& query);

}  // namespace web
