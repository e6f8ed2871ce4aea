# Layers of the project's libraries. A library may link libraries of its own layer and of the
# layers listed after its name; any other link between project libraries fails the configure step,
# so nothing below src/app can come to depend on what sits above it. Programs, tests and
# benchmarks stand above every layer and are not checked.
#
#   core < presentation < features < app, with packages and platform below features;
#   the plug-in side (stand-ins and delivered plug-ins) sees only the plug-in ABI.
set(ZV_LAYER_TABLE
  "abi:"
  "plugin:abi"
  "core:"
  "platform:core,abi"
  "packages:core,abi,platform"
  "presentation:core"
  "features:core,abi,platform,packages,presentation"
  "app:core,abi,platform,packages,presentation,features")

# The features in order, lowest first. Each is a folder of src/features that builds one library,
# zv_feature_<folder>, or a sub-folder written folder/sub (zv_feature_<folder>_<sub>) where the
# code of one folder must sit at two places in the order. A feature library may link (and a
# feature's files include) only features listed before its own, so no feature comes to depend on
# one that builds on it. The root reads the feature folders in this order. What a lower feature needs of a higher one reaches it through a
# provider of its own that src/app fills (docs/ARCHITECTURE.md, section 1).
set(ZV_FEATURE_ORDER
  activity_log          # the activity log and its Logger panel
  app_update            # the application version check and the start-up update notice
  file_picker           # the in-app file and folder picker
  branding              # the header logo the user chooses
  workspace_layout      # the dockable workspace the application fills
  video_texture         # textures of the video output plug-in
  simulation            # what the rest uses of the simulation grid
  cross_feature_camera  # the records every camera feature speaks of cameras with
  bralix                # the Bralix network camera client
  local_camera          # the local camera layer: devices, sessions, streaming
  main_camera           # the main camera: state, lifecycle guard, selection, options
  property_controls     # the camera property controls
  preview_overlay       # what is drawn over the main preview
  focus_assist          # the live sharpness score of the main preview
  camera_preview        # the main preview
  capture_tools         # snapshots and recordings of the main preview
  firmware_management   # the firmware catalogue and the Firmware Information panel
  camera_batch          # what the batch tools share: cameras of their own, rows, reducer
  gmsl_link_margin      # the GMSL link-margin test
  multi_firmwares_update  # the batch firmware update
  recondition_tool      # the recondition tool
  os_profile            # camera profiles on the host
  osp_profile           # the camera's on-sensor profile
  simulation/grid       # the simulation grid: slots, sessions, formats, frame rates
  log_export            # the ZIP archive of the application's log files
  options               # the Options dialog over the capture and stream preferences
  file_tools            # the workspace's File panel
  camera_driver         # camera driver installation: registry client, driver selection
  settings)             # the title bar's settings menu and its dialogs

# Folders, relative to the source root, and their layers; the longest matching folder wins. A
# target can name its layer itself with the ZV_LAYER property (the plug-in ABI library does).
set(ZV_LAYER_FOLDERS
  "src/core=core"
  "src/presentation=presentation"
  "src/features=features"
  "src/app=app"
  "packages=packages"
  "platform/embedder=platform"
  "platform/stand_ins=plugin"
  "plugins=plugin")

function(zv_layer_of target out)
  set(layer "")
  get_target_property(imported ${target} IMPORTED)
  if(NOT imported)
    get_target_property(explicit ${target} ZV_LAYER)
    if(explicit)
      set(layer ${explicit})
    else()
      if(DEFINED ZV_LAYER_ROOT)
        set(root ${ZV_LAYER_ROOT})
      else()
        set(root ${CMAKE_SOURCE_DIR})
      endif()
      get_target_property(dir ${target} SOURCE_DIR)
      file(RELATIVE_PATH rel ${root} ${dir})
      set(best 0)
      foreach(entry IN LISTS ZV_LAYER_FOLDERS)
        string(REPLACE "=" ";" pair "${entry}")
        list(GET pair 0 folder)
        list(GET pair 1 name)
        string(LENGTH "${folder}" len)
        if((rel STREQUAL folder OR rel MATCHES "^${folder}/") AND len GREATER best)
          set(layer ${name})
          set(best ${len})
        endif()
      endforeach()
    endif()
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

# The feature of a target of the features layer: the first folder below src/features, or that
# folder and its sub-folder when ZV_FEATURE_ORDER lists them as folder/sub; empty outside.
function(zv_feature_of target out)
  set(feature "")
  get_target_property(imported ${target} IMPORTED)
  if(NOT imported)
    if(DEFINED ZV_LAYER_ROOT)
      set(root ${ZV_LAYER_ROOT})
    else()
      set(root ${CMAKE_SOURCE_DIR})
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH rel ${root} ${dir})
    if(rel MATCHES "^src/features/([^/]+)")
      set(feature ${CMAKE_MATCH_1})
      if(rel MATCHES "^src/features/([^/]+/[^/]+)")
        set(nested ${CMAKE_MATCH_1})
        if(nested IN_LIST ZV_FEATURE_ORDER)
          set(feature ${nested})
        endif()
      endif()
    endif()
  endif()
  set(${out} "${feature}" PARENT_SCOPE)
endfunction()

function(zv_layer_may_link layer out)
  set(allowed ${layer})
  foreach(entry IN LISTS ZV_LAYER_TABLE)
    if(entry MATCHES "^${layer}:(.*)$")
      string(REPLACE "," ";" below "${CMAKE_MATCH_1}")
      list(APPEND allowed ${below})
    endif()
  endforeach()
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

function(zv_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    zv_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Checks every library of the build; call once everything is added (the root defers it to the end).
function(zv_check_layers)
  zv_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(failures "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "LIBRARY$")
      continue()
    endif()
    zv_layer_of(${target} layer)
    if(NOT layer)
      continue()
    endif()
    zv_layer_may_link(${layer} allowed)
    set(rank -1)
    if(layer STREQUAL "features")
      zv_feature_of(${target} feature)
    else()
      set(feature "")
    endif()
    if(feature)
      list(FIND ZV_FEATURE_ORDER "${feature}" rank)
      if(rank LESS 0)
        list(APPEND failures "${target} sits in src/features/${feature}, which ZV_FEATURE_ORDER does not list")
      endif()
    endif()
    get_target_property(direct ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(item IN LISTS direct interface)
      if(NOT item)
        continue()
      endif()
      # Names inside generator expressions ($<LINK_ONLY:..>, $<TARGET_NAME_IF_EXISTS:..>) count too.
      string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" names "${item}")
      foreach(name IN LISTS names)
        if(TARGET ${name} AND NOT name STREQUAL target)
          zv_layer_of(${name} other)
          if(other AND NOT other IN_LIST allowed)
            list(APPEND failures "${target} (${layer}) links ${name} (${other})")
          elseif(rank GREATER_EQUAL 0 AND other STREQUAL "features")
            zv_feature_of(${name} other_feature)
            list(FIND ZV_FEATURE_ORDER "${other_feature}" other_rank)
            if(other_rank GREATER rank)
              list(APPEND failures
                   "${target} (feature ${feature}) links ${name} (feature ${other_feature}, above it)")
            endif()
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(failures)
    list(REMOVE_DUPLICATES failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "Links against the layers (core < presentation < features < app; packages and "
                        "platform below features; plug-ins see only the plug-in ABI; a feature links "
                        "only the features before it in ZV_FEATURE_ORDER):\n  ${text}\n"
                        "See ZV_LAYER_TABLE and ZV_FEATURE_ORDER in cmake/ZvLayers.cmake.")
  endif()
endfunction()
