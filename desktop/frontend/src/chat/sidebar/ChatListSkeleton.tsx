// Rows that stand for the conversations while the first list loads.
export interface ChatListSkeletonProps {
  rows?: number;
  loadingLabel: string;
}

/** The first bar's width of skeleton row i (from 0), in per cent. */
export function skeletonWidth(i: number): number {
  return Math.max(48, 68 - 4 * i);
}

export function ChatListSkeleton({ rows = 5, loadingLabel }: ChatListSkeletonProps) {
  return (
    <div className="chat-list-skeleton" role="status" aria-label={loadingLabel} data-testid="chat-list-skeleton">
      {Array.from({ length: rows }, (_, i) => (
        <div key={i} className="chat-list-skeleton-row">
          <span className="chat-list-skeleton-bar" style={{ width: `${skeletonWidth(i)}%` }} />
          <span className="chat-list-skeleton-bar chat-list-skeleton-bar--sub" style={{ width: "38%" }} />
        </div>
      ))}
    </div>
  );
}
