// A conversation row's menu: extra entries and Delete. Escape or a press outside closes it.
import { MoreHorizontal } from "lucide-react";
import { useEffect, useRef, type ReactNode } from "react";
import { useModalLayer } from "../../look/modalLayer";

export interface ChatRowMenuItem {
  label: string;
  icon?: ReactNode;
  onSelect(): void;
}

export interface ChatRowMenuProps {
  open: boolean;
  onToggle(): void;
  onClose(): void;
  onDelete(): void;
  optionsAria: string;
  deleteLabel: string;
  deleteIcon?: ReactNode;
  items?: ChatRowMenuItem[];
}

export function ChatRowMenu({ open, onToggle, onClose, onDelete, optionsAria, deleteLabel, deleteIcon, items = [] }: ChatRowMenuProps) {
  const box = useRef<HTMLDivElement>(null);
  // An open menu is the top layer: Escape closes it and goes no further (a running answer goes on).
  useModalLayer(open, box, { onEscape: onClose });
  useEffect(() => {
    if (!open) return;
    const onPress = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) onClose();
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [open, onClose]);
  const run = (fn: () => void) => {
    onClose();
    fn();
  };
  return (
    <div className="sidebar-row-menu" ref={box}>
      <button
        type="button"
        className="sidebar-row-menu-button"
        aria-label={optionsAria}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={(e) => {
          e.stopPropagation();
          onToggle();
        }}
      >
        <MoreHorizontal size={15} aria-hidden="true" />
      </button>
      {open && (
        <div className="sidebar-row-menu-list" role="menu">
          {items.map((item) => (
            <button key={item.label} type="button" role="menuitem" onClick={() => run(item.onSelect)}>
              {item.icon}
              {item.label}
            </button>
          ))}
          <button type="button" role="menuitem" className="sidebar-row-menu-delete" onClick={() => run(onDelete)}>
            {deleteIcon}
            {deleteLabel}
          </button>
        </div>
      )}
    </div>
  );
}
