# Installation as a desktop program, and the Debian package made from this build tree
# (scripts/package.sh runs CPack here, so the package holds the very program the tests ran).
# The files scripts/package.sh makes first (metadata with its release date, screenshots,
# compressed changelog and manual, copyright) sit in build/package and are optional, so that
# `cmake --install` also works from a plain build.

set(folioloom_packaging "${FOLIOLOOM_CHECKOUT}/packaging")
set(folioloom_made "${FOLIOLOOM_CHECKOUT}/build/package/files")

install(TARGETS folioloom RUNTIME DESTINATION bin)
install(FILES "${folioloom_packaging}/app.folioloom.desktop" DESTINATION share/applications)
install(DIRECTORY "${FOLIOLOOM_CHECKOUT}/assets/icons/hicolor" DESTINATION share/icons)
install(FILES "${folioloom_made}/app.folioloom.metainfo.xml" DESTINATION share/metainfo OPTIONAL)
install(FILES "${folioloom_made}/folioloom.1.gz" DESTINATION share/man/man1 OPTIONAL)
install(FILES "${folioloom_made}/changelog.gz" "${folioloom_made}/copyright" DESTINATION share/doc/folioloom OPTIONAL)
install(FILES "${folioloom_made}/screenshots/library.png" "${folioloom_made}/screenshots/book.png"
              "${folioloom_made}/screenshots/typewriter.png"
        DESTINATION share/folioloom/screenshots OPTIONAL)

# The package holds what was built: packaging never starts a build of its own (package.sh
# builds first, or was told with --no-build that the tree is built).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME folioloom)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${FOLIOLOOM_CHECKOUT}/build/package/cpack")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://folioloom.app/")
set(FOLIOLOOM_MAINTAINER "folioloom <packages@folioloom.app>" CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FOLIOLOOM_MAINTAINER}")
# Run-time dependencies come from the program's own libraries; the typefaces are built in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "typewriter for novelists")
set(CPACK_PACKAGE_DESCRIPTION "folioloom is a typewriter for novelists. You type onto fixed-pitch A4 sheets
at pica pitch, with the small imperfections of a real machine: letters that
sit a hair off the line, ink that fades as the ribbon wears, a bell before
the margin, a carriage you return yourself and a platen knob you turn.

Typed sheets are filed into books with a desk, parts and chapters, a journal
and a title page. Everything is kept as plain files in a folder you choose,
with a readable Markdown copy, and books export to PDF, DOCX, EPUB, plain
text and Markdown.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
