// SPDX-License-Identifier: MIT
// Native menus: the window's menu bar and context menus, built from items the host keeps.
import { Channel, Resource, invoke } from './core.js';
import type { Image } from './image.js';
import type { Window } from './window.js';

/** The host's kinds of menu objects. */
export type MenuItemKind = 'Menu' | 'Submenu' | 'MenuItem' | 'Check' | 'Icon' | 'Predefined';

/** Options shared by every item. */
export interface MenuItemOptions {
  /** The id handed to `action` and to "shell://menu-event"; generated when absent. */
  id?: string;
  text?: string;
  enabled?: boolean;
  /** A shortcut such as "CmdOrCtrl+S". */
  accelerator?: string;
  /** Called with the item's id when the user picks it. */
  action?: (id: string) => void;
}

/** Options of a check item. */
export interface CheckMenuItemOptions extends MenuItemOptions {
  checked?: boolean;
}

/** An icon: an {@link Image}, encoded image bytes, a file path or RGBA pixels. */
export type MenuIcon = Image | number[] | string | { rgba: number[]; width: number; height: number };

/** Options of an icon item. */
export interface IconMenuItemOptions extends MenuItemOptions {
  icon?: MenuIcon;
}

/** The items that the system provides ("Copy", "Separator", "About", ...). */
export type PredefinedItem =
  | 'Separator' | 'Copy' | 'Cut' | 'Paste' | 'SelectAll' | 'Undo' | 'Redo' | 'Minimize' | 'Maximize'
  | 'Fullscreen' | 'Hide' | 'HideOthers' | 'ShowAll' | 'CloseWindow' | 'Quit' | 'Services'
  | { About: AboutMetadata | null };

/** What an "About" item shows. */
export interface AboutMetadata {
  name?: string;
  version?: string;
  copyright?: string;
  comments?: string;
  license?: string;
  website?: string;
  authors?: string[];
}

/** Options of a predefined item. */
export interface PredefinedMenuItemOptions {
  item: PredefinedItem;
  text?: string;
}

/** Options of a menu or submenu. */
export interface MenuOptions extends Omit<MenuItemOptions, 'accelerator'> {
  items?: MenuEntry[];
}

/**
 * Something a menu can hold: an item made before, or the options of a new one (whose `action`
 * is not called: make the item with its class's `new` for that).
 */
export type MenuEntry = MenuItemBase | (MenuItemOptions & { items?: MenuEntry[] }) | CheckMenuItemOptions
  | IconMenuItemOptions | PredefinedMenuItemOptions;

/** Where a context menu appears; the pointer's position when absent. */
export type MenuPosition = { Physical: { x: number; y: number } } | { Logical: { x: number; y: number } };

function entryJson(entry: MenuEntry): [number, string] | Record<string, unknown> {
  if (entry instanceof MenuItemBase) return [entry.rid, entry.kind];
  const { items, ...rest } = entry as MenuOptions;
  const json: Record<string, unknown> = { ...rest };
  delete json.action;
  if (items) json.items = items.map(entryJson);
  if (json.icon instanceof Resource) json.icon = json.icon.rid;
  return json;
}

async function create(kind: MenuItemKind, options: object | undefined): Promise<[number, string]> {
  const action = (options as MenuItemOptions | undefined)?.action;
  const json = options === undefined ? undefined : entryJson(options as MenuEntry);
  return invoke('plugin:menu|new', { kind, options: json, handler: action ? new Channel<string>(action) : undefined });
}

/** Any menu object the host keeps. */
export class MenuItemBase extends Resource {
  /** The item's id. */
  readonly id: string;
  /** The item's kind. */
  readonly kind: MenuItemKind;

  /** @internal */
  constructor(rid: number, id: string, kind: MenuItemKind) {
    super(rid);
    this.id = id;
    this.kind = kind;
  }
}

function wrap([rid, id, kind]: [number, string, MenuItemKind]): MenuItemBase {
  switch (kind) {
    case 'Submenu':
      return new Submenu(rid, id, kind);
    case 'Check':
      return new CheckMenuItem(rid, id, kind);
    case 'Icon':
      return new IconMenuItem(rid, id, kind);
    case 'Predefined':
      return new PredefinedMenuItem(rid, id, kind);
    case 'Menu':
      return new Menu(rid, id, kind);
    default:
      return new MenuItem(rid, id, kind);
  }
}

/** An item with text that can be switched off. */
class TextItem extends MenuItemBase {
  /** The item's text. */
  text(): Promise<string> {
    return invoke('plugin:menu|text', { rid: this.rid });
  }
  /** Changes the item's text. */
  async setText(text: string): Promise<void> {
    await invoke('plugin:menu|set_text', { rid: this.rid, text });
  }
  /** Whether the user can pick the item. */
  isEnabled(): Promise<boolean> {
    return invoke('plugin:menu|is_enabled', { rid: this.rid });
  }
  /** Switches the item on or off. */
  async setEnabled(enabled: boolean): Promise<void> {
    await invoke('plugin:menu|set_enabled', { rid: this.rid, enabled });
  }
}

/** A plain item. */
export class MenuItem extends TextItem {
  /**
   * Makes a plain item; `action` runs with the item's id when the user picks it.
   *
   * @example
   * const rotate = await MenuItem.new({ id: 'rotate', text: 'Rotate page', action: (id) => console.log(id) });
   */
  static async new(options: MenuItemOptions): Promise<MenuItem> {
    const [rid, id] = await create('MenuItem', options);
    return new MenuItem(rid, id, 'MenuItem');
  }
  /** Sets or (with null) removes the shortcut. */
  async setAccelerator(accelerator: string | null): Promise<void> {
    await invoke('plugin:menu|set_accelerator', { rid: this.rid, accelerator });
  }
}

/** An item with a check mark, toggled when the user picks it. */
export class CheckMenuItem extends MenuItem {
  /** Makes an item with a check mark (unchecked unless `checked` is set). */
  static override async new(options: CheckMenuItemOptions): Promise<CheckMenuItem> {
    const [rid, id] = await create('Check', { checked: false, ...options });
    return new CheckMenuItem(rid, id, 'Check');
  }
  /** Whether the check mark is shown. */
  isChecked(): Promise<boolean> {
    return invoke('plugin:menu|is_checked', { rid: this.rid });
  }
  /** Shows or hides the check mark. */
  async setChecked(checked: boolean): Promise<void> {
    await invoke('plugin:menu|set_checked', { rid: this.rid, checked });
  }
}

/** An item with an icon. */
export class IconMenuItem extends MenuItem {
  /** Makes an item with an icon. */
  static override async new(options: IconMenuItemOptions): Promise<IconMenuItem> {
    const [rid, id] = await create('Icon', { icon: null, ...options });
    return new IconMenuItem(rid, id, 'Icon');
  }
  /** Sets or (with null) removes the icon. */
  async setIcon(icon: MenuIcon | null): Promise<void> {
    await invoke('plugin:menu|set_icon', { rid: this.rid, icon: icon instanceof Resource ? icon.rid : icon });
  }
}

/** An item that the system provides. */
export class PredefinedMenuItem extends TextItem {
  /** Makes one of the system's own items (separator, copy, paste, quit and the others). */
  static async new(options: PredefinedMenuItemOptions): Promise<PredefinedMenuItem> {
    const [rid, id] = await create('Predefined', options);
    return new PredefinedMenuItem(rid, id, 'Predefined');
  }
}

/** Shared by menus and submenus. */
class Container extends TextItem {
  /** Adds items at the end. */
  async append(items: MenuEntry | MenuEntry[]): Promise<void> {
    await invoke('plugin:menu|append', { rid: this.rid, items: [items].flat().map(entryJson) });
  }
  /** Adds items at the start. */
  async prepend(items: MenuEntry | MenuEntry[]): Promise<void> {
    await invoke('plugin:menu|prepend', { rid: this.rid, items: [items].flat().map(entryJson) });
  }
  /** Adds items before position `position`. */
  async insert(items: MenuEntry | MenuEntry[], position: number): Promise<void> {
    await invoke('plugin:menu|insert', { rid: this.rid, items: [items].flat().map(entryJson), position });
  }
  /** Removes an item. */
  async remove(item: MenuItemBase): Promise<void> {
    await invoke('plugin:menu|remove', { rid: this.rid, item: [item.rid, item.kind] });
  }
  /** Removes the item at `position`, and answers it (null when there is none). */
  async removeAt(position: number): Promise<MenuItemBase | null> {
    const found = await invoke('plugin:menu|remove_at', { rid: this.rid, position });
    return found ? wrap(found) : null;
  }
  /** The items, in order. */
  async items(): Promise<MenuItemBase[]> {
    const list = await invoke('plugin:menu|items', { rid: this.rid });
    return list.map(wrap);
  }
  /** The item with id `id`, searched in submenus too. */
  async get(id: string): Promise<MenuItemBase | null> {
    const found = await invoke('plugin:menu|get', { rid: this.rid, id });
    return found ? wrap(found) : null;
  }
  /** Shows it as a context menu of `window` (this page's window by default). */
  async popup(at?: MenuPosition, window?: Window): Promise<void> {
    await invoke('plugin:menu|popup', { rid: this.rid, at, window: window?.label });
  }
  /** Makes it the menu bar of `window` (this page's window by default); answers the previous one. */
  async setAsWindowMenu(window?: Window): Promise<MenuItemBase | null> {
    const previous = await invoke('plugin:menu|set_as_window_menu', {
      rid: this.rid,
      window: window?.label,
    });
    return previous ? wrap(previous) : null;
  }
}

/** A submenu. */
export class Submenu extends Container {
  /** Makes a submenu with its items. */
  static async new(options: MenuOptions): Promise<Submenu> {
    const [rid, id] = await create('Submenu', options);
    return new Submenu(rid, id, 'Submenu');
  }
  /** macOS only: the application's Window menu. Does nothing on this host. */
  async setAsWindowsMenuForNSApp(): Promise<void> {
    await invoke('plugin:menu|set_as_windows_menu_for_nsapp');
  }
  /** macOS only: the application's Help menu. Does nothing on this host. */
  async setAsHelpMenuForNSApp(): Promise<void> {
    await invoke('plugin:menu|set_as_help_menu_for_nsapp');
  }
}

/** A menu: a menu bar or a context menu. */
export class Menu extends Container {
  /**
   * Makes a menu with its items, for a context menu ({@link Menu.popup}) or the window's menu bar.
   *
   * @example
   * const menu = await Menu.new({ items: [await MenuItem.new({ id: 'split', text: 'Split document', action: pick })] });
   * await menu.popup();
   */
  static async new(options?: MenuOptions): Promise<Menu> {
    const [rid, id] = await create('Menu', options ?? {});
    return new Menu(rid, id, 'Menu');
  }
  /** The host's default menu bar (File, Edit, View, Window, Help). */
  static async default(): Promise<Menu> {
    const [rid, id] = await invoke('plugin:menu|create_default');
    return new Menu(rid, id, 'Menu');
  }
  /** macOS only: the application menu. Does nothing on this host. */
  async setAsAppMenu(): Promise<void> {
    await invoke('plugin:menu|set_as_app_menu');
  }
}
