# Unity builds. With the sanitizers on, about half of the time a file of ours
# takes to compile goes to parsing the same Qt, GoogleTest, JSON, ICU and
# standard headers again; the targets below compile their files in batches, one
# translation unit per batch, which parses those headers once per batch. (GCC's
# precompiled headers do not pay here: loading one that large with debug
# information costs more than it saves.)
#
# File-local names (anonymous namespaces, statics, using-declarations) then meet
# in one unit. Within a target listed here, the files that are not set apart
# must not clash with each other: a file whose helpers share a name with
# another file's, or whose using-declaration makes a name ambiguous, is set
# apart below (compiled by itself) or given a better name. Which files share a
# batch shifts as files come and go, so keep that rule for the whole target.
#
# -DBRANTLE_UNITY_BUILD=OFF compiles file by file (quicker rebuilds after a small
# edit, and each file shown to compile with its own includes).
option(BRANTLE_UNITY_BUILD "Compile the larger targets in batches of files" ON)

# brantle_unity(<target> [ALONE <file>...]): <target> builds in batches; the
# ALONE files (relative to the target's folder) compile by themselves.
function(brantle_unity target)
  cmake_parse_arguments(ARG "" "" "ALONE" ${ARGN})
  if(NOT BRANTLE_UNITY_BUILD OR NOT TARGET ${target})
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    # A test fixture in an anonymous namespace is fine in its own file; in a
    # batch GCC takes the file for a header and warns about the test class.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(ARG_ALONE)
    get_target_property(dir ${target} SOURCE_DIR)
    list(TRANSFORM ARG_ALONE PREPEND ${dir}/)
    set_source_files_properties(${ARG_ALONE} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# The modules.
brantle_unity(Base)
brantle_unity(VelmorCore ALONE Geometry/Geometry.cpp Geometry/SnapAction.cpp)
brantle_unity(VelmorStages)
brantle_unity(QuorvelCore ALONE HomeSizeName.cpp HomeSnap.cpp)
brantle_unity(BrantleCore)
brantle_unity(TolvaL10n)
brantle_unity(PlatformSim)
brantle_unity(PlatformQt)
brantle_unity(PlatformX11 ALONE X11Apps.cpp X11HotKeys.cpp X11Pointer.cpp X11Screens.cpp X11WindowsTracker.cpp)
brantle_unity(BrantleWindows)
brantle_unity(BrantleApp)
brantle_unity(SharedUI)
brantle_unity(BrantlePlanner ALONE NewBadge.cpp SelectionBar.cpp)
brantle_unity(BrantleUI)

# The test binaries (their folders are Tests/<module>).
brantle_unity(BaseTests)
brantle_unity(VelmorCoreTests ALONE
  VelmorCore/Displays/DisplayMappingTests.cpp VelmorCore/Displays/DisplayMemoryRecordingTests.cpp
  VelmorCore/Geometry/GeometryTests.cpp VelmorCore/Identity/NativeTabsTests.cpp)
brantle_unity(VelmorStagesTests ALONE
  VelmorCore/Stages/FocusFollowTests.cpp VelmorCore/Stages/HealthProbeTests.cpp
  VelmorCore/Stages/ShortcutSetTests.cpp VelmorCore/Stages/SmartHideTests.cpp
  VelmorCore/Stages/SnapTargetTests.cpp VelmorCore/Stages/StageBookTests.cpp
  VelmorCore/Stages/StandardSnapKeysTests.cpp VelmorCore/Stages/SuggestionsSignalsTests.cpp
  VelmorCore/Stages/SuggestionsTests.cpp VelmorCore/Stages/TitleBarHitTests.cpp
  VelmorCore/Stages/TuckingTests.cpp)
brantle_unity(QuorvelCoreTests ALONE QuorvelCore/SizedPlannerTests.cpp)
brantle_unity(BrantleCoreTests ALONE
  BrantleCore/Organize/OrganizeAreasTests.cpp BrantleCore/Organize/OrganizeUndoTests.cpp
  BrantleCore/Restore/GoneMinimizedTests.cpp BrantleCore/Restore/RestorePlannerTests.cpp
  BrantleCore/Restore/RestoreUndoTests.cpp BrantleCore/Restore/SnapshotGuardTests.cpp
  BrantleCore/Restore/TidyLedgerTests.cpp BrantleCore/Restore/UnplugTidyTests.cpp
  BrantleCore/State/RestoreStoreTests.cpp)
brantle_unity(WindowsTests)
brantle_unity(PlatformTests ALONE Sim/SimWorldTests.cpp)
brantle_unity(X11Tests)
brantle_unity(PlannerTests ALONE HomeEditsTests.cpp)
# The fixtures' `using platform::sim::Display` meets Xlib's Display once a file
# has included a Qt GUI header.
brantle_unity(UITests ALONE MenuBarTests.cpp MenuModelTests.cpp OverviewTests.cpp OverviewPlacementTests.cpp
  PlannerWindowTests.cpp)
brantle_unity(AppTests ALONE main.cpp RestorerEventTests.cpp Shell/HotKeyTableTests.cpp)
brantle_unity(EndToEndTests)
