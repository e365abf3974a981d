// SPDX-License-Identifier: MIT
// Type tests: intended uses must compile, and each `@ts-expect-error` line must be an error
// (tsc fails when an expected error does not happen). Checked with `tsc -p tests`, never run.
import {
  Channel,
  CheckMenuItem,
  Image,
  Menu,
  ShellError,
  ShellEvent,
  Update,
  Window,
  app,
  emit,
  emitTo,
  getCurrentWebview,
  getCurrentWindow,
  invoke,
  invokeUntyped,
  isDesktopShell,
  listen,
  once,
  opener,
  path,
  updater,
  type DownloadEvent,
  type Event,
  type EventTarget,
  type ShellErrorKind,
  type GrantedCommand,
  type PhysicalSize,
  type UnlistenFn,
} from '../src/index.js';

declare function expectType<T>(value: T): void;

// The application's own commands and events, declared as an application does.
declare module '../src/index.js' {
  interface AppCommands {
    greet: { args: { name: string }; result: string };
    probe_count: { args: { count: number; onMessage: Channel<number> }; result: null };
  }
  interface AppEvents {
    'doc://saved': { n: number };
    'doc://opened': string;
    'doc://ping': null;
  }
}

export async function intendedUses(): Promise<void> {
  // Commands and errors.
  const shell: boolean = isDesktopShell();
  expectType<boolean>(shell);
  const greeting = await invoke('greet', { name: 'Ada' });
  expectType<string>(greeting);
  const greetingAgain: string = await invoke('greet', { name: 'Ada' }, { headers: { 'X-Trace': '1' } });
  expectType<string>(greetingAgain);
  await invoke('probe_count', { count: 3, onMessage: new Channel<number>((n) => expectType<number>(n)) });
  expectType<string>(await invoke('plugin:window|title', { label: 'main' }));
  expectType<string>(await invoke('plugin:app|version'));
  const found = await invoke('plugin:updater|check', { timeout: 5000 });
  if (found) expectType<string>(found.version);
  // The escape hatch: any name, any payload, the caller's result type.
  expectType<{ pages: number }>(await invokeUntyped<{ pages: number }>('count_pages', { document: 7 }));
  expectType<unknown>(await invokeUntyped('greet', new Uint8Array([1, 2])));
  try {
    await invokeUntyped('plugin:opener|open_path', { path: '/etc/passwd' });
  } catch (e) {
    if (e instanceof ShellError) {
      expectType<string>(e.message);
      const kind: ShellErrorKind = e.kind;
      switch (kind) {
        case 'not-allowed':
        case 'not-found':
        case 'invalid-args':
        case 'failed':
        case 'transport':
          break;
        default: {
          const none: never = kind;
          expectType<never>(none);
        }
      }
      expectType<string | null>(e.hint);
    }
  }

  // Channels.
  const channel = new Channel<{ done: number }>();
  channel.onmessage = (message) => expectType<number>(message.done);
  channel.onend = () => undefined;
  expectType<number>(channel.id);

  // Events.
  const unlisten: UnlistenFn = await listen('doc://saved', (e) => {
    expectType<number>(e.payload.n);
    expectType<number>(e.id);
  });
  await unlisten();
  await once('doc://opened', (e) => expectType<string>(e.payload), { target: 'main' });
  // A name only known at run time is left to the host; a handler's annotation types its payload.
  const runtimeName: string = 'doc://' + String(Math.random());
  await listen(runtimeName, (e: Event<{ m: string }>) => expectType<string>(e.payload.m));
  await listen(ShellEvent.WINDOW_FOCUS, (e) => expectType<unknown>(e.payload));
  await getCurrentWindow().listen('doc://saved', (e) => expectType<number>(e.payload.n));
  await app.onAppEvent('doc://opened', (payload) => expectType<string>(payload));
  const target: EventTarget = { kind: 'Window', label: 'main' };
  await listen(ShellEvent.WINDOW_RESIZED, () => undefined, { target });
  await emit('doc://saved', { n: 1 });
  await emit('doc://ping');
  await emitTo('main', 'doc://saved', { n: 2 });
  await emitTo({ kind: 'App' }, 'doc://saved');

  // The window and its events.
  const win: Window = getCurrentWindow();
  expectType<string>(await win.title());
  const size: PhysicalSize = await win.innerSize();
  expectType<number>(size.width);
  expectType<'light' | 'dark'>(await win.theme());
  await win.onResized(({ payload }) => expectType<number>(payload.height));
  await win.onMoved(({ payload }) => expectType<number>(payload.x));
  await win.onFocusChanged(({ payload: focused }) => expectType<boolean>(focused));
  await win.onThemeChanged(({ payload }) => expectType<'light' | 'dark'>(payload));
  await win.onScaleChanged(({ payload }) => expectType<number>(payload.scaleFactor));
  await win.onCloseRequested(async (event) => {
    if (!(await Promise.resolve(false))) event.preventDefault();
  });
  await win.onDragDropEvent(({ payload }) => {
    if (payload.type === 'drop') expectType<string[]>(payload.paths);
    if (payload.type === 'over') expectType<number>(payload.position.y);
  });
  expectType<number>((await getCurrentWebview().size()).height);

  // Updates.
  const update = await updater.check({ timeout: 30000, headers: { 'X-Channel': 'beta' } });
  if (update) {
    expectType<Update>(update);
    expectType<string>(update.version);
    await update.download((progress: DownloadEvent) => {
      if (progress.event === 'Progress') expectType<number>(progress.data.chunkLength);
    });
    await update.install();
    await update.downloadAndInstall(undefined, { headers: [['X-A', '1']] });
    await update.close();
  }

  // Opener, app, path, image, menu.
  await opener.openUrl('https://example.com/');
  await opener.openUrl(new URL('https://example.com/'));
  await opener.revealItemInDir(['/tmp/a', '/tmp/b']);
  expectType<string>(await app.getVersion());
  expectType<string>(await app.getShellVersion());
  expectType<string>(await path.join('a', 'b'));
  expectType<string>(await path.resolveDirectory(path.BaseDirectory.AppData, 'logs'));
  expectType<string>(await path.appDataDir());
  const image = await Image.new(new Uint8Array(4), 1, 1);
  expectType<number>((await image.size()).width);
  const check = await CheckMenuItem.new({ text: 'Wrap lines', checked: true, action: (id) => expectType<string>(id) });
  const menu = await Menu.new({ items: [check, { item: 'Separator' }, { text: 'Quit', id: 'quit' }] });
  await menu.popup({ Logical: { x: 10, y: 10 } });
  expectType<boolean>(await check.isChecked());

  const key: GrantedCommand = 'plugin:updater|check';
  expectType<GrantedCommand>(key);
}

// What a web team gets wrong in its first week; each line must fail to compile on its own.
export async function firstWeekMistakes(): Promise<void> {
  // @ts-expect-error a misspelt argument of the application's own command
  await invoke('greet', { nmae: 'Ada' });
  // @ts-expect-error a wrong result type asserted for it
  const count: number = await invoke('greet', { name: 'Ada' });
  expectType<number>(count);
  // @ts-expect-error the result type is the command's, not a type argument
  await invoke<number>('greet', { name: 'Ada' });
  // @ts-expect-error a misspelt command name
  await invoke('gret', { name: 'Ada' });
  // @ts-expect-error an event name with characters the host refuses
  await listen('bad name!', () => undefined);
  // @ts-expect-error the same for emit
  await emit('bad name!');
  // @ts-expect-error a file: URL, which the host's opener scope refuses
  await opener.openUrl('file:///etc/passwd');
  // @ts-expect-error opening a path is refused by the grant, so the client has no function for it
  await opener.openPath('/etc/passwd');
  // @ts-expect-error nor does the typed invoke know the command
  await invoke('plugin:opener|open_path', { path: '/etc/passwd' });
  // @ts-expect-error a misspelt application event
  await listen('doc://savd', () => undefined);
  // @ts-expect-error the same for an application-wide event
  await app.onAppEvent('doc://opend', () => undefined);
}

export async function misuses(): Promise<void> {
  // @ts-expect-error the typed invoke refuses a name that is not in the grant
  await invoke('plugin:window|set_title', { title: 'x' });
  // @ts-expect-error and a payload member that the host's handler does not read
  await invoke('plugin:window|title', { label: 'main', title: 'x' });
  // @ts-expect-error and a missing one that it needs
  await invoke('plugin:window|title', {});
  // @ts-expect-error the tray is granted but no tray service answers
  await invoke('plugin:tray|new', {});
  // @ts-expect-error emitting a declared event checks its payload
  await emit('doc://saved', { n: 'one' });
  // @ts-expect-error open_path is known to the host but not granted
  const refused: GrantedCommand = 'plugin:opener|open_path';
  expectType<GrantedCommand>(refused);
  // @ts-expect-error event targets have fixed kinds
  await emitTo({ kind: 'Tab', label: 'main' }, 'doc://ping');
  // @ts-expect-error a Window target needs its label
  await emitTo({ kind: 'Window' }, 'doc://ping');
  // @ts-expect-error resize payloads are sizes, not positions
  await getCurrentWindow().onResized(({ payload }) => payload.x);
  // @ts-expect-error preventDefault is the close request's, focus events carry a boolean
  await getCurrentWindow().onFocusChanged(({ payload }) => payload.preventDefault());
  // @ts-expect-error channel messages keep their type
  new Channel<number>((n: string) => n);
  // @ts-expect-error openUrl takes a URL, not options
  await opener.openUrl({ url: 'https://example.com/' });
  // @ts-expect-error revealItemInDir takes paths
  await opener.revealItemInDir(42);
  // @ts-expect-error check options are typed
  await updater.check({ allowDowngrades: 'yes' });
  // @ts-expect-error download events are a closed set
  await (null as unknown as Update).download((e) => e.event === 'Done');
  // @ts-expect-error base directories are an enum
  await path.resolveDirectory('AppData');
  // @ts-expect-error the theme is light or dark
  const theme: 'blue' = await getCurrentWindow().theme();
  expectType<string>(theme);
  // @ts-expect-error listeners get events, not bare payloads
  await listen('doc://saved', (n: number) => n);
  // @ts-expect-error unknown menu item options are refused
  await Menu.new({ items: [{ label: 'Quit' }] });
}
