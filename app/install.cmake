# Install layout of the desktop program and its Debian package:
#   bin/morrigalstane
#   lib/morrigalstane/morrigalstane-desktop.so, morrigalstane-web.so
#   share/applications/morrigalstane.desktop
#   share/icons/hicolor/<N>x<N>/apps/morrigalstane.png
#   share/metainfo/com.kestrowmalin.morrigalstane.metainfo.xml
#   share/doc/morrigalstane/copyright, changelog.gz
#   share/man/man1/morrigalstane.1.gz
#   lib/systemd/user/morrigalstane.service (disabled)
#   lib/systemd/system/morrigalstane@.service
# The Windows build is packed by scripts/build-windows.sh instead.
if(WIN32)
    return()
endif()
include(GNUInstallDirs)

set(MG_RESOURCES_DIR ${CMAKE_SOURCE_DIR}/resources)
set(MG_APPSTREAM_ID com.kestrowmalin.morrigalstane)
set(MG_ICON_SIZES 16 24 32 48 64 128 256)

# The executable is added after every part file has been read, so its rule
# waits until the end of this directory.
function(mg_install_program)
    install(TARGETS morrigalstane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # The program looks for its modules in ../lib/morrigalstane.
    install(TARGETS morrigalstane_desktop LIBRARY DESTINATION lib/morrigalstane)
    if(TARGET morrigalstane_web)
        install(TARGETS morrigalstane_web LIBRARY DESTINATION lib/morrigalstane)
    endif()
endfunction()
cmake_language(DEFER CALL mg_install_program)

install(FILES ${MG_RESOURCES_DIR}/morrigalstane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${MG_RESOURCES_DIR}/morrigalstane.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME ${MG_APPSTREAM_ID}.metainfo.xml)
foreach(size ${MG_ICON_SIZES})
    install(FILES ${MG_RESOURCES_DIR}/images/app_icon_${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME morrigalstane.png)
endforeach()

# The systemd units name the installed program, so they are written at
# install time, when the prefix is known (cpack installs under /usr).
# Installing enables nothing.
set(MG_UNITS_DIR ${MG_RESOURCES_DIR}/systemd)
foreach(unit user/morrigalstane.service system/morrigalstane@.service)
    get_filename_component(name ${unit} NAME)
    get_filename_component(kind ${unit} DIRECTORY)
    install(CODE "
        set(dest \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/${kind}\")
        file(READ \"${MG_UNITS_DIR}/${name}\" text)
        string(REPLACE @MG_BINARY@ \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/morrigalstane\"
               text \"\${text}\")
        file(MAKE_DIRECTORY \"\${dest}\")
        message(STATUS \"Installing: \${dest}/${name}\")
        file(WRITE \"\${dest}/${name}\" \"\${text}\")
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${dest}/${name}\")")
endforeach()

# The manual page and the changelog go compressed, as Debian has them; -n
# keeps the file name and time out, so a rebuild gives the same bytes.
set(MG_DOC_DIR ${MG_RESOURCES_DIR}/doc)
set(MG_DOC_OUT ${CMAKE_CURRENT_BINARY_DIR}/doc)
foreach(doc man1/morrigalstane.1 changelog)
    get_filename_component(name ${doc} NAME)
    add_custom_command(OUTPUT ${MG_DOC_OUT}/${name}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${MG_DOC_OUT}
        COMMAND gzip -9n -c ${MG_DOC_DIR}/${name} > ${MG_DOC_OUT}/${name}.gz
        DEPENDS ${MG_DOC_DIR}/${name})
    list(APPEND MG_DOC_FILES ${MG_DOC_OUT}/${name}.gz)
endforeach()
add_custom_target(mg_docs ALL DEPENDS ${MG_DOC_FILES})
install(FILES ${MG_DOC_OUT}/morrigalstane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${MG_DOC_DIR}/copyright ${MG_DOC_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/morrigalstane)

# Debian package (cpack -G DEB). The shared-library dependencies come from
# dpkg-shlibdeps; what the program loads at run time without linking to it
# is listed by hand: libsndfile (loaded for sound files other than its own
# WAV), libopus and libogg (loaded for Opus recordings), Qt's platform
# plugins (without them no window opens), the ALSA plugins that reach PulseAudio or PipeWire, and a Chinese font.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morrigalstane)
set(CPACK_PACKAGE_VENDOR Kestrowmalin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Morrigalstane developers <dev@morrigalstane.local>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "voice-activated sound recorder")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis line comes from the summary; this is the long description.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Morrigalstane listens to the sound card all the time. When a channel gets\n"
    "loud it records, and when it has been quiet long enough it stops and keeps\n"
    "the recording as a WAV file. Left and right can be two independent sources,\n"
    "each with its own thresholds and mode. Every recording is listed in a\n"
    "library that can be searched, played, commented, marked, exported,\n"
    "filtered and deleted. Headless modes record on a server or split an\n"
    "existing WAV file.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsndfile1, libopus0, libogg0, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libasound2-plugins | pipewire-alsa, fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
include(CPack)
