// SPDX-License-Identifier: MIT
// The engine's own floor for the bridge benchmark: the least a GTK + WebKitGTK program can do to
// answer the same page calls, with none of Quillbox's checks. It loads argv[1] (the benchmark
// page in its floor mode) in a window like `main`, runs the scripts of the file argv[2], if
// given, at the start of the page (Quillbox's page side, written by the probe), and offers:
//   - an `ipc` scheme, registered secure and CORS-enabled like ours, that answers
//       OPTIONS            with the CORS headers;
//       POST /greet        with the greeting as JSON, with the bridge's reply headers;
//       POST /bytes?size=N[&offset=O&length=L][&chunk=C][&unknown=1]
//                          with bytes of the benchmark pattern from one static buffer (no copy),
//                          as one memory stream or one of C-byte pieces, with or without a length;
//       POST /memory[?reset=1] with {rss, peak} of this process in bytes, as the probe does;
//       POST /bench_prepare with null, the probe's command that readies a body (the floor's is);
//       POST /bench_bytes  {"size":N}, the probe's command, with N bytes as one stream;
//       POST /emit?count=N&event=E with null, after evaluating N scripts in the page that each
//                          hand one event to the page's own listeners of E (window.floorEvent);
//   - a script-message handler in an isolated world, reached through the same CustomEvent relay
//     as ours, that echoes each message back by evaluating a script in the page (a bridge
//     message from the bridge's scripts, through window.ipc, on its callback id).
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

#define PATTERN_SIZE (64u << 20)
#define GREETING "Hello, Ada! You've been greeted from C++!"

static guint8* pattern;
static WebKitWebView* view;

// The same shape as the host's relay: page world -> CustomEvent -> isolated world -> handler.
static const char relay_script[] =
    "(function () {\n"
    "  const handler = window.webkit.messageHandlers.ipc;\n"
    "  document.addEventListener('__FLOOR_POST__', (e) => {\n"
    "    if (typeof e.detail === 'string') handler.postMessage(e.detail);\n"
    "  }, true);\n"
    "})();\n";
// floorPost for the page's own echo, and window.ipc for the bridge's page scripts, both on the
// relay.
static const char page_script[] =
    "Object.defineProperty(window, 'floorPost', { value: (text) =>\n"
    "  document.dispatchEvent(new CustomEvent('__FLOOR_POST__', { detail: String(text) })) });\n"
    "Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: window.floorPost }) });\n";

static void on_destroy(GtkWidget* widget, gpointer data) {
  (void)widget;
  (void)data;
  gtk_main_quit();
}

// Reads the whole request body and keeps its start, as a string, in `kept`.
static void drain_body(WebKitURISchemeRequest* request, char* kept, gsize kept_size) {
  kept[0] = '\0';
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body) return;
  guint8 chunk[64 * 1024];
  gsize at = 0;
  gssize n;
  while ((n = g_input_stream_read(body, chunk, sizeof chunk, NULL, NULL)) > 0) {
    const gsize take = MIN((gsize)n, kept_size - 1 - at);
    memcpy(kept + at, chunk, take);
    at += take;
    kept[at] = '\0';
  }
  g_object_unref(body);
}

static guint64 status_kib(const char* field) {
  char* text = NULL;
  guint64 kib = 0;
  if (!g_file_get_contents("/proc/self/status", &text, NULL, NULL)) return 0;
  const char* at = strstr(text, field);
  if (at) kib = g_ascii_strtoull(at + strlen(field), NULL, 10);
  g_free(text);
  return kib;
}

static guint64 query_number(const char* query, const char* name, guint64 fallback) {
  if (!query) return fallback;
  const size_t length = strlen(name);
  for (const char* at = query; at && *at; at = strchr(at, '&') ? strchr(at, '&') + 1 : NULL) {
    if (strncmp(at, name, length) == 0 && at[length] == '=') return g_ascii_strtoull(at + length + 1, NULL, 10);
  }
  return fallback;
}

static void finish(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length, const char* content_type,
                   gboolean bridge_reply) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (content_type) {
    webkit_uri_scheme_response_set_content_type(response, content_type);
    soup_message_headers_append(headers, "Content-Type", content_type);
  }
  if (bridge_reply) soup_message_headers_append(headers, "Bridge-Response", "ok");
  // As the host announces it, so that the page scripts read a large body the same way here.
  if (length >= 0) soup_message_headers_set_content_length(headers, length);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Bridge-Response");
  if (!bridge_reply) soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// `length` bytes of the pattern from `offset`, without a copy, in pieces of `chunk` (0: one piece).
static GInputStream* pattern_stream(guint64 offset, guint64 length, guint64 chunk) {
  GMemoryInputStream* stream = G_MEMORY_INPUT_STREAM(g_memory_input_stream_new());
  const guint64 piece = chunk ? chunk : MAX(length, 1);
  for (guint64 at = 0; at < length; at += piece) {
    GBytes* bytes = g_bytes_new_static(pattern + offset + at, MIN(piece, length - at));
    g_memory_input_stream_add_bytes(stream, bytes);
    g_bytes_unref(bytes);
  }
  return G_INPUT_STREAM(stream);
}

static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  (void)data;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (method && strcmp(method, "OPTIONS") == 0) {
    finish(request, g_memory_input_stream_new(), 0, NULL, FALSE);
    return;
  }
  char body[256];
  drain_body(request, body, sizeof body);
  if (path && strcmp(path, "/greet") == 0) {
    static const char greeting[] = "\"" GREETING "\"";
    GInputStream* stream = g_memory_input_stream_new_from_data(greeting, sizeof greeting - 1, NULL);
    finish(request, stream, sizeof greeting - 1, "application/json", TRUE);
    return;
  }
  if (path && strcmp(path, "/memory") == 0) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // Writing 5 to clear_refs sets the peak resident size back to the current one.
    if (strstr(uri, "reset=1")) g_file_set_contents("/proc/self/clear_refs", "5", 1, NULL);
    char* text = g_strdup_printf("{\"rss\":%" G_GUINT64_FORMAT ",\"peak\":%" G_GUINT64_FORMAT "}",
                                 status_kib("VmRSS:") * 1024, status_kib("VmHWM:") * 1024);
    const gsize length = strlen(text);
    finish(request, g_memory_input_stream_new_from_data(text, (gssize)length, g_free), (gint64)length,
           "application/json", TRUE);
    return;
  }
  if (path && strcmp(path, "/bench_prepare") == 0) {
    // The probe's command that builds a body before the clock; the floor's is always ready.
    static const char nothing[] = "null";
    finish(request, g_memory_input_stream_new_from_data(nothing, sizeof nothing - 1, NULL), sizeof nothing - 1,
           "application/json", TRUE);
    return;
  }
  if (path && strcmp(path, "/bench_bytes") == 0) {
    // The probe's command, for the bridge's page scripts: {"size":N} answered with N bytes of
    // the pattern as one stream.
    const char* size_at = strstr(body, "\"size\":");
    const guint64 size = size_at ? MIN(g_ascii_strtoull(size_at + strlen("\"size\":"), NULL, 10), PATTERN_SIZE) : 0;
    finish(request, pattern_stream(0, size, 0), (gint64)size, "application/octet-stream", TRUE);
    return;
  }
  if (path && strcmp(path, "/emit") == 0) {
    // The host's side of N events: one script each, as small as an event can be said in.
    GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, NULL);
    const char* query = uri ? g_uri_get_query(uri) : NULL;
    const guint64 count = MIN(query_number(query, "count", 0), 100000);
    const char* event_at = query ? strstr(query, "event=") : NULL;
    char event[64] = "";
    if (event_at) {
      gsize n = 0;
      for (const char* c = event_at + strlen("event=");
           *c && n + 1 < sizeof event && (g_ascii_isalnum(*c) || *c == '-'); ++c)
        event[n++] = *c;
      event[n] = '\0';
    }
    for (guint64 i = 0; i < count; ++i) {
      char* script = g_strdup_printf("window.floorEvent('%s', {\"n\":%" G_GUINT64_FORMAT "})", event, i);
      webkit_web_view_evaluate_javascript(view, script, -1, NULL, NULL, NULL, NULL, NULL);
      g_free(script);
    }
    if (uri) g_uri_unref(uri);
    static const char nothing[] = "null";
    finish(request, g_memory_input_stream_new_from_data(nothing, sizeof nothing - 1, NULL), sizeof nothing - 1,
           "application/json", TRUE);
    return;
  }
  if (path && strcmp(path, "/bytes") == 0) {
    GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, NULL);
    const char* query = uri ? g_uri_get_query(uri) : NULL;
    const guint64 size = MIN(query_number(query, "size", 0), PATTERN_SIZE);
    const guint64 offset = MIN(query_number(query, "offset", 0), size);
    const guint64 length = MIN(query_number(query, "length", size - offset), size - offset);
    const guint64 chunk = query_number(query, "chunk", 0);
    const gboolean unknown = query_number(query, "unknown", 0) != 0;
    if (uri) g_uri_unref(uri);
    finish(request, pattern_stream(offset, length, chunk), unknown ? -1 : (gint64)length, "application/octet-stream",
           TRUE);
    return;
  }
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such floor path");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Echoes "<id>\n<text>" as floorReply(id, text): the same work as the host's callback script.
// A bridge message (JSON, from the bridge's page scripts) is answered the host's way, with the
// greeting on its "callback" id, and nothing checked.
static void on_message(WebKitUserContentManager* manager, WebKitJavascriptResult* message, gpointer data) {
  (void)manager;
  (void)data;
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  const char* callback = text[0] == '{' ? strstr(text, "\"callback\":") : NULL;
  const char* newline = strchr(text, '\n');
  if (callback) {
    const guint64 id = g_ascii_strtoull(callback + strlen("\"callback\":"), NULL, 10);
    char* script =
        g_strdup_printf("window.__BRIDGE_INTERNALS__.runCallback(%" G_GUINT64_FORMAT ", \"" GREETING "\")", id);
    webkit_web_view_evaluate_javascript(view, script, -1, NULL, NULL, NULL, NULL, NULL);
    g_free(script);
  } else if (newline) {
    char* script = g_strdup_printf("window.floorReply(%.*s, \"" GREETING "\")", (int)(newline - text), text);
    webkit_web_view_evaluate_javascript(view, script, -1, NULL, NULL, NULL, NULL, NULL);
    g_free(script);
  }
  g_free(text);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    g_printerr("usage: %s <url> [page scripts file]\n", argv[0]);
    return 2;
  }
  if (!gtk_init_check(&argc, &argv)) {
    g_printerr("cannot open display\n");
    return 1;
  }
  pattern = g_malloc(PATTERN_SIZE);
  for (guint32 i = 0; i < PATTERN_SIZE; ++i) pattern[i] = (guint8)(i % 251);

  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "ipc", on_scheme_request, NULL, NULL);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(on_message), NULL);
  webkit_user_content_manager_register_script_message_handler_in_world(content, "ipc", "floor");
  WebKitUserScript* relay =
      webkit_user_script_new_for_world(relay_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, "floor", NULL, NULL);
  WebKitUserScript* page = webkit_user_script_new(page_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
  webkit_user_content_manager_add_script(content, relay);
  webkit_user_content_manager_add_script(content, page);
  if (argc > 2) {
    char* source = NULL;
    if (!g_file_get_contents(argv[2], &source, NULL, NULL)) {
      g_printerr("cannot read %s\n", argv[2]);
      return 1;
    }
    WebKitUserScript* shell = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(content, shell);
    webkit_user_script_unref(shell);
    g_free(source);
  }
  webkit_user_script_unref(relay);
  webkit_user_script_unref(page);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), NULL);
  view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, NULL));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
