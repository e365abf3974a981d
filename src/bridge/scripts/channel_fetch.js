// SPDX-License-Identifier: MIT
// Collects one queued reply body with the channel-fetch command and hands it to a channel callback.
(function () {
  const internals = window.__BRIDGE_INTERNALS__;
  const index = __TEMPLATE_index__;
  internals
    .invoke(__TEMPLATE_fetch_command__, null, { headers: { 'Bridge-Channel-Id': __TEMPLATE_data_id__ } })
    .then(function (response) {
      internals.runCallback(__TEMPLATE_callback_id__, index === null ? response : { message: response, index: index });
    })
    .catch(console.error);
})();
