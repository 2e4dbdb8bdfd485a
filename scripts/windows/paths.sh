# Sourced by build-windows.sh and test-windows.sh: where the Windows build
# keeps what it builds once (Qt, GoogleTest, a pristine Wine prefix).
# MORRIGALSTANE_WIN_CACHE moves it (default ~/.cache/morrigalstane/windows).
QT_VERSION=6.4.2
CACHE=${MORRIGALSTANE_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/morrigalstane/windows}
QT_PREFIX=$CACHE/qt-$QT_VERSION
GTEST_PREFIX=$CACHE/googletest
DEPS_PREFIX=$CACHE/deps
WINE_TEMPLATE=$CACHE/wineprefix-template
