// SPDX-License-Identifier: MIT
// A strict application page that uses the client as its npm package, through the built
// declarations, with its own commands and events declared the documented way. Never run.
import { ShellError, emit, getCurrentWindow, invoke, invokeUntyped, listen, opener, updater } from 'quillbox-client';

declare module 'quillbox-client' {
  interface AppCommands {
    greet: { args: { name: string }; result: string };
  }
  interface AppEvents {
    'doc://saved': { id: string };
  }
}

// Safe at the top level of a module, in the shell or not.
const win = getCurrentWindow();

export async function page(): Promise<void> {
  const text: string = await invoke('greet', { name: 'Ada' });
  await listen('doc://saved', (e) => console.log(e.payload.id, text));
  await emit('doc://saved', { id: '1' });
  await opener.openUrl('https://example.com/');
  console.log(await win.title(), await invokeUntyped<number>('count_pages'));
  try {
    const update = await updater.check({ timeout: 1000 });
    if (update) console.log(update.version, update.body ?? '');
  } catch (e) {
    if (e instanceof ShellError) console.log(e.kind, e.hint ?? e.message);
  }
  // @ts-expect-error a misspelt argument
  await invoke('greet', { nmae: 'Ada' });
  // @ts-expect-error a misspelt command
  await invoke('gret', { name: 'Ada' });
  // @ts-expect-error a refused event name
  await emit('bad name!');
  // @ts-expect-error a misspelt event
  await listen('doc://savd', () => undefined);
  // @ts-expect-error a refused URL
  await opener.openUrl('file:///etc/passwd');
}
