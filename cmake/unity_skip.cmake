# The sources that compile alone with PELVAR_UNITY, by folder: <folder> of
# src/, test_<folder> of tests/.
#  - Each keeps a name to itself (a static function, a constant in an unnamed
#    namespace) that an earlier source of its folder also keeps to itself:
#    in a shared batch both would be one name. Listed whatever the batches
#    fall, so that a new source never brings two of them together; a new
#    source with such a name joins the list (the unity build says which).
#  - Each keeps a name to itself that a later source of its folder uses for
#    another thing (a name of a header, a local): in a shared batch the use
#    would silently take the file-local one. Nothing fails to compile here,
#    so a look for such names comes before a source joins the batches.
#  - h_memory.cpp (kernel, system): the fuzz targets link a heap of their own
#    in its place, which a batch holding other code could not leave out.
set(PELVAR_UNITY_SKIP_chart t_chart_background.cpp t_chart_choose.cpp t_chart_layercb.cpp t_chart_orient.cpp
  ts_matrix.cpp ts_display.cpp ts_raster.cpp t_chart_3d_view.cpp t_chart_highway.cpp
  t_chart_view.cpp t_chart_info.cpp u_chart_generic.cpp t_chart_layer.cpp)
set(PELVAR_UNITY_SKIP_chartkit gr_line.cpp pl_sector.cpp)
set(PELVAR_UNITY_SKIP_common database.cpp slp.cpp u_crcst.cpp gmsg_refusals.cpp u_datum.cpp)
set(PELVAR_UNITY_SKIP_graphics g_image32.cpp g_truetype.cpp nv_mercator.cpp)
set(PELVAR_UNITY_SKIP_kernel h_memory.cpp l_mem.cpp l_mutex.cpp l_queue.cpp l_sema.cpp l_task.cpp l_timer.cpp)
set(PELVAR_UNITY_SKIP_nav t_nav_store_actions.cpp u_datetime.cpp t_nav_chartmenu.cpp t_nav_combo.cpp t_nav_xmenu.cpp t_nav_glidra_ftc.cpp t_nav_glidra.cpp t_nav_trekla_cursor.cpp t_nav_keys.cpp t_nav_mark.cpp t_nav_mob.cpp t_nav_route.cpp
  t_nav_sim.cpp t_nav_start.cpp t_nav_tick.cpp t_nav_track.cpp t_nav_views.cpp u_geomag.cpp t_nmea_ais.cpp)
# The radar's sources keep local names of the same spelling (vFatal,
# PRIO_TASK): built without the fuzz targets they would share one batch.
set(PELVAR_UNITY_SKIP_radar t_radar_client.cpp t_radar_data.cpp t_radar_server.cpp t_radar_server_clients.cpp
    u_radar_server.cpp)
set(PELVAR_UNITY_SKIP_navdata t_nav_card_export.cpp t_nav_card_import.cpp t_nav_card_merge.cpp t_nav_card_stream.cpp t_nav_group_member.cpp t_nav_group_merge.cpp t_nav_sort.cpp t_nav_data.cpp t_nav_nvram.cpp t_nav_tracks.cpp t_nav_trekla.cpp
  t_nav_waypoint.cpp t_nav_shared.cpp t_nav_pc_link.cpp u_accessory.cpp)
set(PELVAR_UNITY_SKIP_network t_ethernet_unitname.cpp)
set(PELVAR_UNITY_SKIP_navmanager t_nav_edit_ais.cpp t_nav_edit_pick.cpp t_nav_edit_track.cpp t_nav_group_draw.cpp t_nav_group_keys.cpp t_nav_group_select.cpp
  t_nav_group_edit.cpp t_nav_group_edit_draw.cpp t_nav_group_wpt.cpp t_nav_group_preview.cpp t_nav_group_actions.cpp
  t_nav_group_bulk.cpp t_nav_group_delete.cpp t_nav_group_icon.cpp t_nav_group_gdialog.cpp
  t_nav_group_route.cpp t_nav_group_route_info.cpp t_nav_group_track.cpp t_nav_group_trekla.cpp
  t_nav_group_copy.cpp t_nav_group_share.cpp t_nav_group_search.cpp)
set(PELVAR_UNITY_SKIP_test_navmanager test_nav_group_edit.cpp)
set(PELVAR_UNITY_SKIP_nmea t_nmea.cpp t_nmea_diag.cpp t_nmea_out.cpp t_nmea_gps.cpp gauge_dial.cpp gauge_readout.cpp gauge_view.cpp gauge_alarm.cpp gui_views.cpp
  gui_views_engine.cpp gui_views_data.cpp gui_readout.cpp gui_sources.cpp gui_viewmenu.cpp gauge_memo.cpp)
set(PELVAR_UNITY_SKIP_serial t_inlinetest.cpp)
set(PELVAR_UNITY_SKIP_sonar s_coproc.cpp s_depthalgorithms.cpp s_fishmark.cpp t_n_ping.cpp t_n_process.cpp
  t_n_process_acc.cpp t_n_process_columns.cpp t_n_process_depth.cpp t_net_ping_receive.cpp t_speed.cpp
  t_temp.cpp u_ping.cpp)
set(PELVAR_UNITY_SKIP_sonarview s_fishmark_history.cpp t_n_history.cpp t_n_history_columns.cpp
  t_n_history_conf.cpp t_n_history_cursor.cpp t_n_history_draw.cpp t_n_history_enhance.cpp
  t_n_history_imaging.cpp t_n_history_mss_deploy.cpp t_n_history_mss_draw.cpp t_n_history_mss_keys.cpp
  t_n_history_mss_menus.cpp t_n_history_mss_state.cpp t_n_history_mss_sweep.cpp t_n_history_reactions.cpp
  t_n_history_redraw.cpp t_n_history_viewmode.cpp t_n_history_views.cpp t_n_history_windows.cpp
  t_n_history_zoomwin.cpp)
set(PELVAR_UNITY_SKIP_platform dd_mount.cpp)
set(PELVAR_UNITY_SKIP_storage t_mmc_nav.cpp dd_sd.cpp t_mmc_message.cpp t_mmc_volume.cpp u_mmc.cpp t_mmc_playback.cpp
    t_mmc_progress.cpp t_mmc_record.cpp t_mmc_record_repair.cpp)
set(PELVAR_UNITY_SKIP_system h_memory.cpp t_nvram.cpp)
set(PELVAR_UNITY_SKIP_ui s_speedalarm.cpp t_alarm_timer.cpp t_button.cpp t_info.cpp t_info_box.cpp
  t_display_menu.cpp t_info_format.cpp t_info_layer.cpp t_keyboard.cpp t_keyboard_pos.cpp t_keyboard_script.cpp t_menu.cpp
  t_menu_draw.cpp t_menu_keys.cpp t_startup.cpp t_startup_edit.cpp t_startup_screens.cpp t_tone.cpp t_view.cpp t_view_capture.cpp
  t_view_notice.cpp t_view_review.cpp t_viewkey.cpp u_dialog.cpp u_menu.cpp u_menu_controls.cpp)
set(PELVAR_UNITY_SKIP_test_app test_express_menu_app.cpp test_nav_preview_app.cpp test_nav_card_app.cpp test_cursor_routes_app.cpp test_chart_select.cpp test_trekla_actions.cpp test_gauge_views_app.cpp test_boot.cpp test_chart_views.cpp test_keys.cpp test_lake.cpp
  test_languages.cpp test_mob.cpp test_navstore.cpp test_mss.cpp test_nav_sharing.cpp test_network_sonar_view.cpp
  test_nmea_ports.cpp test_power.cpp test_process.cpp test_quickmenu.cpp test_readouts.cpp test_sonar_360.cpp
  test_sonar_menus.cpp test_sonar_views.cpp test_nmea_out_app.cpp test_gps_sharing_app.cpp test_nav_manager.cpp test_gauge_menus_app.cpp
  test_chart_view_app.cpp)
set(PELVAR_UNITY_SKIP_test_chart test_chart_background.cpp test_chart_choose.cpp test_chart_view.cpp
  test_chart_3d_render.cpp test_chart_3d_view.cpp test_chart_highway.cpp
  test_chart_orient.cpp test_chart_info.cpp test_chart_lake.cpp test_chart_layer.cpp)
set(PELVAR_UNITY_SKIP_test_common test_codecs.cpp test_datatype.cpp test_rle.cpp test_slp.cpp)
set(PELVAR_UNITY_SKIP_test_kernel test_log.cpp test_mem.cpp test_queue.cpp)
set(PELVAR_UNITY_SKIP_test_nav test_datetime.cpp test_store_actions.cpp test_nav_xmenu.cpp test_nav_glidra.cpp test_engine_tick.cpp test_geodesic.cpp test_nav_conf.cpp test_nav_marks.cpp
  test_nav_start.cpp test_nav_views.cpp test_nv_calc.cpp test_simulator.cpp)
set(PELVAR_UNITY_SKIP_test_navdata test_nav_card.cpp test_navstore_crash.cpp test_pc_link.cpp test_nav_shared.cpp)
set(PELVAR_UNITY_SKIP_test_nmea test_nmea_out.cpp test_nmea_task.cpp test_gauge.cpp test_gauge_alarm.cpp
  test_gauge_views.cpp test_gauge_menus.cpp)
set(PELVAR_UNITY_SKIP_test_sonar test_accumulators.cpp test_depth.cpp test_fish_detection.cpp
  test_lake_side.cpp test_ping_playback.cpp test_ping_running.cpp test_temp.cpp test_tvg_filter.cpp)
set(PELVAR_UNITY_SKIP_test_sonarview test_column_pipeline.cpp test_conf_queue.cpp test_mss.cpp
  test_mss_state.cpp test_sonar_cursor.cpp test_sonar_draw.cpp test_sonar_keys.cpp)
set(PELVAR_UNITY_SKIP_test_storage test_snapshot.cpp test_card_slots.cpp test_buffered_files.cpp test_record.cpp
    test_playback_modes.cpp)
set(PELVAR_UNITY_SKIP_test_system test_hw_fifo.cpp test_hw_tone.cpp test_nvram_store.cpp test_nvram_task.cpp)
set(PELVAR_UNITY_SKIP_test_ui test_alarm.cpp test_button.cpp test_client_menu.cpp test_dialog.cpp
  test_display_menu.cpp test_display_task.cpp test_info_format.cpp test_info_layer.cpp test_info_task.cpp
  test_menu_draw.cpp test_menu_keys.cpp test_menu_open.cpp test_menu_redraw.cpp test_menu_store.cpp
  test_menu_task.cpp test_pos_demo.cpp test_startup.cpp test_startup_edit.cpp test_startup_screens.cpp
  test_tone.cpp test_view_capture.cpp test_view_select.cpp test_view_task.cpp)
set(PELVAR_UNITY_SKIP_test_chartkit test_chart_features.cpp test_chart_photos.cpp)
set(PELVAR_UNITY_SKIP_bench_chart bench_chart_lake.cpp bench_chart_view.cpp)
set(PELVAR_UNITY_SKIP_bench_navdata bench_store.cpp bench_track_log.cpp)
set(PELVAR_UNITY_SKIP_bench_sonar bench_demultiplex.cpp bench_processing.cpp)
set(PELVAR_UNITY_SKIP_bench_sonarview bench_history.cpp)
set(PELVAR_UNITY_SKIP_bench_system bench_nvram.cpp)
set(PELVAR_UNITY_SKIP_bench_chartkit bench_chart_features.cpp bench_chart_texts.cpp bench_pl_render.cpp)
set(PELVAR_UNITY_SKIP_bench_nmea bench_nmea_ais.cpp bench_nmea_parse.cpp)
set(PELVAR_UNITY_SKIP_bench_navmanager bench_group.cpp)
set(PELVAR_UNITY_SKIP_bench_storage bench_record.cpp)
