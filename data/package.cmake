# The Debian package (CPack's DEB generator; scripts/package builds it): what `cmake
# --install` puts under /usr, with the runtime libraries found by dpkg-shlibdeps and what the
# window needs besides them (Qt's platform plugins, the fonts of its layout).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessellon)
set(CPACK_PACKAGE_VENDOR "The Tessellon developers")
set(CPACK_PACKAGE_CONTACT "${TESSELLON_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "word square finder: words that read the same across and down")
# CPack puts a blank before each line after the first; "." is an empty line.
set(CPACK_PACKAGE_DESCRIPTION
    "Tessellon finds word squares: n words of n letters that read the same
across and down. Type the first word, which is both the top row and the left
column, and the window lists every square its dictionary completes, numbered,
then the run time; a long search can be stopped at any moment. A dictionary of
American English comes with it, and any word list (such as those in
/usr/share/dict) can be chosen instead.
.
Two command-line tools come with it: tessellon-search runs the same search in
a terminal on every core and hunts whole word lengths at once, and
tessellon-dict makes and edits dictionaries: it converts word lists, adds,
removes and marks words, and lists and describes dictionary files; the
command tessellon-dict use FILE makes FILE the window's dictionary.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tessellon_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)  # a word game (the menu entry: Game;LogicGame)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TESSELLON_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time (by Qt; ICU by the dictionary when a list is folded), so dpkg-shlibdeps
# cannot see them.
string(REGEX MATCH "^[0-9]+" TESSELLON_ICU_MAJOR "${ICU_VERSION}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2, libicu${TESSELLON_ICU_MAJOR}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wordlist")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
