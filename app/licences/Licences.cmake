# The licence page's texts: the Debian copyright files of the libraries and
# fonts the application uses (read at configure time from the packages the
# build links, so they name the versions in use), the full texts those
# licences ask to be passed on, and the web clients' own licence files, which
# are kept here since their packages arrive only at build time. A missing
# file stops the configuration.
set(TOLLGARD_LICENCE_DIR ${CMAKE_CURRENT_BINARY_DIR}/licences)
set(tollgard_licence_sources
    "qtbase.txt=/usr/share/doc/libqt6core6/copyright"
    "qtdeclarative.txt=/usr/share/doc/libqt6qml6/copyright"
    "qtwebsockets.txt=/usr/share/doc/libqt6websockets6/copyright"
    "qtwebchannel.txt=/usr/share/doc/libqt6webchannel6/copyright"
    "qtpositioning.txt=/usr/share/doc/libqt6positioning6/copyright"
    "qtwebengine.txt=/usr/share/doc/libqt6webenginecore6/copyright"
    "qcoro.txt=/usr/share/doc/libqcoro6core0/copyright"
    "qtkeychain.txt=/usr/share/doc/libqt6keychain1/copyright"
    "libssh.txt=/usr/share/doc/libssh-4/copyright"
    "openssl.txt=/usr/share/doc/libssl3/copyright"
    "curl.txt=/usr/share/doc/libcurl4/copyright"
    "nlohmann-json.txt=/usr/share/doc/nlohmann-json3-dev/copyright"
    "linux-pam.txt=/usr/share/doc/libpam0g/copyright"
    "libxcrypt.txt=/usr/share/doc/libcrypt1/copyright"
    "inter.txt=/usr/share/doc/fonts-inter/copyright"
    "material-icons.txt=/usr/share/doc/fonts-material-design-icons-iconfont/copyright"
    "LGPL-2.1.txt=/usr/share/common-licenses/LGPL-2.1"
    "LGPL-3.txt=/usr/share/common-licenses/LGPL-3"
    "GPL-3.txt=/usr/share/common-licenses/GPL-3"
    "Apache-2.0.txt=/usr/share/common-licenses/Apache-2.0"
    "MPL-2.0.txt=/usr/share/common-licenses/MPL-2.0"
    "xterm.txt=${CMAKE_CURRENT_SOURCE_DIR}/licences/web/xterm.txt"
    "novnc.txt=${CMAKE_CURRENT_SOURCE_DIR}/licences/web/novnc.txt"
    "ironrdp.txt=${CMAKE_CURRENT_SOURCE_DIR}/licences/web/ironrdp.txt")
set(tollgard_licence_files)
foreach(pair IN LISTS tollgard_licence_sources)
    string(FIND "${pair}" "=" split)
    string(SUBSTRING "${pair}" 0 ${split} name)
    math(EXPR from "${split} + 1")
    string(SUBSTRING "${pair}" ${from} -1 source)
    if(NOT EXISTS "${source}")
        message(FATAL_ERROR "The licence page needs ${source} (scripts/install-deps installs its package)")
    endif()
    configure_file("${source}" "${TOLLGARD_LICENCE_DIR}/${name}" COPYONLY)
    list(APPEND tollgard_licence_files "${TOLLGARD_LICENCE_DIR}/${name}")
endforeach()
qt_add_resources(tollgard_appcore tollgard_licences
    PREFIX "/Tollgard/licences"
    BASE "${TOLLGARD_LICENCE_DIR}"
    FILES ${tollgard_licence_files})
