# Libraries that the project takes from the system.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Sql Multimedia Concurrent DBus)
find_package(QCoro6 REQUIRED COMPONENTS Core Network DBus)
qcoro_enable_coroutines()

pkg_check_modules(Secret REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(Pulse REQUIRED IMPORTED_TARGET libpulse)
# GSettings, where GNOME keeps the custom shortcut that runs `dantrel --hotkey`.
pkg_check_modules(Gio REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(FFmpeg REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample)
pkg_check_modules(SndFile REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(Sodium REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(OpenBLAS REQUIRED IMPORTED_TARGET openblas)
pkg_check_modules(KissFFT REQUIRED IMPORTED_TARGET kissfft-float)
# The private Wayland connection of the input and clipboard work, and the
# keymap its virtual keyboard uploads.
pkg_check_modules(WaylandClient REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(XkbCommon REQUIRED IMPORTED_TARGET xkbcommon)
# Only the tests use it: a real HTTP server on 127.0.0.1 speaking each peer's protocol.
pkg_check_modules(HttpLib REQUIRED IMPORTED_TARGET cpp-httplib)
# Only the tests use it: a Wayland compositor without the protocols of wlroots.
pkg_check_modules(WaylandServer REQUIRED IMPORTED_TARGET wayland-server)

find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(X11 REQUIRED COMPONENTS Xtst Xi xcb)
